# The test tree, build/test: every program and test, built with the package's settings so that
# the package is made from it. Sourced by test.sh and test-quick.sh.
source "$(dirname "${BASH_SOURCE[0]}")/package-settings.sh"
# Sources built on a precompiled header are cached only when ccache may pass over the header's
# defines and time macros (it still checks the header's contents); every tree the scripts build
# inherits this.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
# ccache pays only once it holds something: a miss on a source built on a precompiled header takes
# a third longer than the compile alone. A machine whose cache is empty, a fresh one or CI's,
# compiles every tree of the scripts without it.
cached_files=$(ccache --print-stats 2>/dev/null | awk '$1 == "files_in_cache" { print $2 }' || true)
if ((${cached_files:-0} > 0)); then
    export LUMARU_CCACHE=${LUMARU_CCACHE:-ON}
else
    export LUMARU_CCACHE=${LUMARU_CCACHE:-OFF}
fi
# Line tables (-g1) are all that backtraces and the sanitizers' reports read; full debug info
# would make every compile a third slower and the precompiled headers twice as large, and the
# package strips it anyway.
configure_test_tree() {
    package_settings
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARU_WERROR=ON \
        "${package_cmake_args[@]}" -DLUMARU_CCACHE="$LUMARU_CCACHE" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
}
