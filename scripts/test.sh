#!/usr/bin/env bash
# Installs what is missing, builds Lumaru with its tests and runs every one of them:
# the core and window tests, the core tests again under the address and undefined-behaviour
# sanitizers, the list windows' tests under the address sanitizer, the catalogue scraper under
# the thread sanitizer, every parser's fuzzer and the loader's for a bounded time, the loader
# tests under wine, and the Debian package's round (build, check, install, start, remove).
#
# Each set of sources is compiled once per flavour: the test tree is built with the package's
# settings and the package is made from it; one sanitizer tree with windows serves the core
# tests, the list windows' tests and the parsers' fuzzers. The window tests mostly wait on pages,
# servers and timers, so they run several to a core, while the other flavours build and the
# loader's tests run under wine at the lowest priority; the package's round, made from the test
# tree, runs while those builds finish, and the list windows' sanitizer tests beside the core's.
# Each step prints its time. scripts/test-quick.sh is the quick loop while changing the code.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test || exit 1
source scripts/test-tree.sh
jobs=$(nproc)
failed=()
started=$(date +%s)
step() {
    local name=$1 status=0 began
    shift
    began=$(date +%s)
    echo "=== $name"
    "$@" || status=$?
    echo "=== $name: $( ((status == 0)) && echo passed || echo FAILED) in $(($(date +%s) - began)) s"
    ((status == 0)) || failed+=("$name")
    return "$status"
}

[[ $(id -u) -eq 0 ]] && export QTWEBENGINE_DISABLE_SANDBOX=1

build_test_tree() {
    configure_test_tree && ninja -C build/test -j"$jobs"
}
step "configure and build the test tree" build_test_tree
[[ ${#failed[@]} -eq 0 ]] || exit 1

# The test programs of the core, and the window tests of the list windows: the workers that fill
# the catalogue, search and live lists, and the windows that stop them.
core_tests=$(cd tests && ls */*_test.cpp | grep -v '_gui_test\.cpp$' | xargs -n1 basename | sed 's/\.cpp$//')
player_tests=$(cd tests && ls catalogue/*_gui_test.cpp search/*_gui_test.cpp live/*_gui_test.cpp \
    2>/dev/null | sed 's/\.cpp$//')

# Behind the window tests, at the lowest priority so that the tests never wait on them: the
# sanitizer trees and the fuzzers are built, and the loader's tests run under wine (seconds where
# the kernel runs 32-bit programs, a minute and a half of one core where only qemu-user does).
# The sanitizer tree is built with clang, which compiles it in two thirds of GCC's time, with line
# tables only: all that the sanitizers' reports read. The same tree builds the parsers' fuzzers,
# over a core it optimises for them.
build_sanitizer_tree() {
    CC=clang CXX=clang++ cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
        -DLUMARU_SANITIZE=ON -DLUMARU_FUZZ=ON -DLUMARU_CCACHE="$LUMARU_CCACHE" >/dev/null &&
        ninja -C build/asan -j"$jobs" $core_tests $(basename -a $player_tests)
}
build_fuzzers_and_thread_tree() {
    ninja -C build/asan -j"$jobs" fuzz/all &&
        bash scripts/fuzz-loader.sh --build-only &&
        cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMARU_GUI=OFF \
            -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
            -DLUMARU_SANITIZE_THREAD=ON -DLUMARU_CCACHE="$LUMARU_CCACHE" >/dev/null &&
        ninja -C build/tsan -j"$jobs" category_scraper_test
}
# Runs a build behind, at the lowest priority, into build/other-flavours.log.
build_behind() {
    (renice -n 19 -p "$BASHPID" >/dev/null && "$@") >>build/other-flavours.log 2>&1 &
}
rm -f build/other-flavours.log
build_behind build_sanitizer_tree
builder=$!
rm -f build/loader-wine.status
(
    renice -n 19 -p "$BASHPID" >/dev/null
    bash scripts/test-loader-wine.sh >build/loader-wine.log 2>&1
    echo $? >build/loader-wine.status
) &
wine=$!

step "core and window tests" ctest --test-dir build/test -j$((3 * jobs)) --output-on-failure \
    --timeout 180

# The package is made from the test tree, so its round needs nothing the builder makes.
step "Debian package: made from the test tree, checked, installed, started, removed" \
    env LUMARU_PACKAGE_TREE=build/test bash scripts/test-package.sh

waited=$(date +%s)
if ! wait "$builder"; then
    tail -40 build/other-flavours.log
    echo "FAILED: building the sanitizer tree"
    exit 1
fi
echo "=== the sanitizer tree was built $(($(date +%s) - waited)) s after the package's round"
build_behind build_fuzzers_and_thread_tree
builder=$!

# The browser engine's own code leaks at exit and frees with a size of its own; a use after free
# of ours is still caught.
run_player_tests() {
    local test status=0
    for test in $player_tests; do
        env QT_QPA_PLATFORM=offscreen \
            ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0:alloc_dealloc_mismatch=0 \
            UBSAN_OPTIONS=print_stacktrace=1 "build/asan/tests/$test" || status=1
    done
    return "$status"
}
# The list windows' tests mostly wait on their pages, so they run beside the core tests.
step "core tests under the sanitizers" \
    env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/asan -L core -j"$jobs" --output-on-failure --timeout 300 \
    >build/asan-core.log 2>&1 &
core_under_asan=$!
step "window tests of the lists under the address sanitizer" run_player_tests
wait "$core_under_asan" || failed+=("core tests under the sanitizers")
cat build/asan-core.log

waited=$(date +%s)
if ! wait "$builder"; then
    tail -40 build/other-flavours.log
    echo "FAILED: building the fuzzers or the thread sanitizer's tree"
    exit 1
fi
echo "=== the fuzzers and the thread sanitizer's tree were built $(($(date +%s) - waited)) s later"

# The catalogue scraper's stop and join logic.
step "catalogue scraper under the thread sanitizer" \
    env TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/catalogue/category_scraper_test

step "fuzzers of every parser and of the loader" bash scripts/fuzz.sh --tree build/asan 15
loader_under_wine() {
    wait "$wine"
    cat build/loader-wine.log
    return "$(cat build/loader-wine.status 2>/dev/null || echo 1)"
}
step "loader under wine (run behind the window tests)" loader_under_wine

echo "=== every step in $(($(date +%s) - started)) s"
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
echo "All test steps passed."
