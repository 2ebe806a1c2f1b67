#!/usr/bin/env bash
# The quick loop while changing the code: brings the test tree up to date for what it runs, then
# runs the core tests and the window tests of the folders named, several to a core. The whole
# round, which CI runs, stays scripts/test.sh.
#   scripts/test-quick.sh                    the core tests
#   scripts/test-quick.sh playback blocking  and every other test of tests/playback, tests/blocking
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test
source scripts/test-tree.sh
[[ $(id -u) -eq 0 ]] && export QTWEBENGINE_DISABLE_SANDBOX=1
jobs=$(nproc)
for folder in "$@"; do
    [[ -d tests/$folder ]] || { echo "No test folder tests/$folder" >&2; exit 2; }
done

[[ -f build/test/build.ninja ]] || configure_test_tree
core_tests=$(cd tests && ls */*_test.cpp | grep -v '_gui_test\.cpp$' | xargs -n1 basename | sed 's/\.cpp$//')
folder_targets=()
for folder in "$@"; do
    folder_targets+=("tests/$folder/all")
done
ninja -C build/test -j"$jobs" $core_tests "${folder_targets[@]}"
status=0
ctest --test-dir build/test -L core -j$((3 * jobs)) --output-on-failure --timeout 180 || status=1
for folder in "$@"; do
    ctest --test-dir "build/test/tests/$folder" -LE core -j$((3 * jobs)) --output-on-failure \
        --timeout 180 || status=1
done
exit "$status"
