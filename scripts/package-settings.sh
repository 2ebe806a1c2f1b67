# The CMake settings of the trees the Debian package is made from: Debian's compiler and linker
# flags with every hardening feature (fortified functions, stack protector, read-only relocations
# bound at start), installed under /usr. Sourced by package.sh, and by test.sh, which builds its
# test tree with them so that the package is made from that tree instead of a build of its own.
# Needs dpkg-dev (dpkg-buildflags).
package_settings() {
    local cppflags
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    cppflags=$(dpkg-buildflags --get CPPFLAGS)
    package_cmake_args=(
        -DCMAKE_INSTALL_PREFIX=/usr
        -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags"
        -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
        -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
    )
}
