#!/usr/bin/env bash
# Runs one window test side by side with the whole of its test program, as `ctest -j2` and a
# loaded machine do, a number of times, and counts the runs in which that test did not pass.
# A crash leaves a core file in the run's folder when the system writes them there.
#
#   scripts/stress-side-by-side.sh [runs] [test program] [test filter]
#   default: 30 runs of DemoWorldTest.TheRoutePagePlaysTheClipWithoutAClick beside the rest of
#   build/test/tests/demo/demo_world_gui_test
set -uo pipefail
cd "$(dirname "$0")/.."

runs=${1:-30}
program=${2:-build/test/tests/demo/demo_world_gui_test}
filter=${3:-DemoWorldTest.TheRoutePagePlaysTheClipWithoutAClick}
[[ -x $program ]] || { echo "no test program at $program: build it first" >&2; exit 2; }
program=$(realpath "$program")

export QT_QPA_PLATFORM=offscreen
[[ $(id -u) -eq 0 ]] && export QTWEBENGINE_DISABLE_SANDBOX=1
ulimit -c unlimited
logs=$(mktemp -d -t lumaru-stress.XXXXXX)
failures=0
for run in $(seq 1 "$runs"); do
    mkdir -p "$logs/$run"
    (cd "$logs/$run" && exec "$program" --gtest_filter="$filter" >test.log 2>&1) &
    test_pid=$!
    (cd "$logs/$run" && exec "$program" >suite.log 2>&1) &
    suite_pid=$!
    wait "$test_pid"
    status=$?
    wait "$suite_pid"
    suite_status=$?
    if ((status != 0)); then
        failures=$((failures + 1))
        echo "run $run: $filter ended with status $status"
    fi
    ((suite_status != 0)) && echo "run $run: the suite beside it ended with status $suite_status"
done
echo "$failures of $runs runs of $filter failed (logs in $logs)"
((failures == 0))
