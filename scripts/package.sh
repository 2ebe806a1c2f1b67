#!/usr/bin/env bash
# Builds the release tree and makes the Debian package of it with CPack:
# dist/lumaru_<version>_amd64.deb. Its dependencies come from dpkg-shlibdeps.
# LUMARU_PACKAGE_BUILD_DIR picks the build directory (default build/package).
set -euo pipefail
cd "$(dirname "$0")/.."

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

build=${LUMARU_PACKAGE_BUILD_DIR:-build/package}
# Debian's compiler and linker flags, with every hardening feature (fortified functions, stack
# protector, read-only relocations bound at start).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMARU_TESTS=OFF -DLUMARU_BENCH=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
ninja -C "$build"
staging=$PWD/dist/.cpack
rm -rf "$staging"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$staging" >/dev/null
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=lumaru_${version}_$(dpkg --print-architecture).deb
mv "$staging/$deb" "dist/$deb"
rm -rf "$staging"
echo "Wrote dist/$deb"
