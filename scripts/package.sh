#!/usr/bin/env bash
# Builds the release tree and makes the Debian package of it with CPack:
# dist/lumaru_<version>_amd64.deb. Its dependencies come from dpkg-shlibdeps.
#   package.sh                 configures and builds build/package (LUMARU_PACKAGE_BUILD_DIR)
#   package.sh --tree DIR      makes the package from DIR, a tree configured with the settings of
#                              scripts/package-settings.sh (the test tree of scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

tree=
if [[ ${1:-} == --tree ]]; then
    tree=${2:?package.sh --tree needs a build directory}
    [[ -f $tree/CPackConfig.cmake ]] || { echo "$tree is no configured tree with windows" >&2; exit 2; }
fi

bash scripts/install-deps.sh run
# dpkg-shlibdeps (dpkg-dev, which calls file) finds the packages of the linked libraries.
missing=()
for package in dpkg-dev file; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    as_root=()
    [[ $(id -u) -eq 0 ]] || as_root=(sudo)
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
fi

if [[ -n $tree ]]; then
    build=$tree
    # Only what the package holds, should anything of it be out of date.
    ninja -C "$build" lumaru lumaru-demo lumaru-demo-server lumaru_packaging_files
else
    build=${LUMARU_PACKAGE_BUILD_DIR:-build/package}
    source scripts/package-settings.sh
    package_settings
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMARU_TESTS=OFF -DLUMARU_BENCH=OFF \
        "${package_cmake_args[@]}" >/dev/null
    ninja -C "$build"
fi
staging=$PWD/dist/.cpack
rm -rf "$staging"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$staging" >/dev/null
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=lumaru_${version}_$(dpkg --print-architecture).deb
mv "$staging/$deb" "dist/$deb"
rm -rf "$staging"
echo "Wrote dist/$deb"
