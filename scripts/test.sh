#!/usr/bin/env bash
# Installs what is missing, builds Lumaru with its tests and runs every one of them:
# the core and window tests, the core tests again under the address and undefined-behaviour
# sanitizers, the list windows' tests under the address sanitizer, the catalogue scraper under
# the thread sanitizer, every parser's fuzzer and the loader's for a bounded time, the loader
# tests under wine, and the Debian package's round (build, check, install, start, remove).
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test || exit 1
jobs=$(nproc)
failed=()
step() {
    local name=$1
    shift
    echo "=== $name"
    if ! "$@"; then
        failed+=("$name")
    fi
}

[[ $(id -u) -eq 0 ]] && export QTWEBENGINE_DISABLE_SANDBOX=1

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARU_WERROR=ON >/dev/null &&
    ninja -C build/test -j"$jobs" || exit 1
step "core and window tests" ctest --test-dir build/test -j"$jobs" --output-on-failure --timeout 180

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMARU_GUI=OFF -DLUMARU_SANITIZE=ON \
    >/dev/null && ninja -C build/asan -j"$jobs" || exit 1
step "core tests under the sanitizers" \
    env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/asan -j"$jobs" --output-on-failure --timeout 300

# The workers that fill the catalogue, search and live lists, and the windows that stop them:
# their window tests again with the address sanitizer (the browser engine's own code leaks at
# exit and frees with a size of its own; a use after free of ours is still caught),
# and the catalogue scraper's stop and join logic under the thread sanitizer.
cmake -S . -B build/asan-gui -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMARU_SANITIZE=ON >/dev/null || exit 1
player_tests=$(cd tests && ls catalogue/*_gui_test.cpp search/*_gui_test.cpp live/*_gui_test.cpp \
    2>/dev/null | sed 's/\.cpp$//')
ninja -C build/asan-gui -j"$jobs" $(basename -a $player_tests) || exit 1
run_player_tests() {
    local test status=0
    for test in $player_tests; do
        env QT_QPA_PLATFORM=offscreen \
            ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0:alloc_dealloc_mismatch=0 \
            UBSAN_OPTIONS=print_stacktrace=1 "build/asan-gui/tests/$test" || status=1
    done
    return "$status"
}
step "window tests of the lists under the address sanitizer" run_player_tests

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMARU_GUI=OFF \
    -DLUMARU_SANITIZE_THREAD=ON >/dev/null && ninja -C build/tsan -j"$jobs" category_scraper_test || exit 1
step "catalogue scraper under the thread sanitizer" \
    env TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/catalogue/category_scraper_test

step "fuzzers of every parser and of the loader" bash scripts/fuzz.sh 15
[[ -f scripts/test-loader-wine.sh ]] && step "loader under wine" bash scripts/test-loader-wine.sh
step "Debian package: build, check, install, start, remove" bash scripts/test-package.sh

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
echo "All test steps passed."
