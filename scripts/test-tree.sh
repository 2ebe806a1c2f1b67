# The test tree, build/test: every program and test, built with the package's settings so that
# the package is made from it. Sourced by test.sh and test-quick.sh.
source "$(dirname "${BASH_SOURCE[0]}")/package-settings.sh"
configure_test_tree() {
    package_settings
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARU_WERROR=ON \
        "${package_cmake_args[@]}" >/dev/null
}
