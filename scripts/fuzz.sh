#!/usr/bin/env bash
# Builds every libFuzzer target of the parsers of outside data (clang, with the address and
# undefined-behaviour sanitizers) and runs each for a bounded time over its committed seeds in
# fuzz/corpus/, and the in-memory loader's target (scripts/fuzz-loader.sh). Prints, per target,
# the inputs executed and the coverage it started and ended with. The test fixtures of the same
# pages are seeds too. Exits non-zero when a target
# finds a fault; the input that caused it is kept as build/fuzz/findings/<target>/crash-* (add it
# to the target's seeds once fixed). Targets run side by side, one per core, each for the whole
# time given.
#
#   scripts/fuzz.sh [seconds per target]        default 20
#   scripts/fuzz.sh --build-only                builds every fuzzer, runs none
#   scripts/fuzz.sh --tree DIR [seconds]        runs the fuzzers a tree configured with
#                                               LUMARU_FUZZ=ON has built (test.sh's sanitizer tree)
# Logs, working corpora and findings are under build/fuzz either way.
set -uo pipefail
cd "$(dirname "$0")/.."

build_only=
tree=
if [[ ${1:-} == --build-only ]]; then
    build_only=1
    shift
elif [[ ${1:-} == --tree ]]; then
    tree=$2
    shift 2
fi
seconds=${1:-20}
build=build/fuzz
if [[ -z $tree ]]; then
    tree=$build
    # Line tables are all a finding's stack needs.
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
        -DLUMARU_GUI=OFF -DLUMARU_TESTS=OFF -DLUMARU_FUZZ=ON \
        -DLUMARU_CCACHE="${LUMARU_CCACHE:-ON}" >/dev/null || exit 1
    ninja -C "$build" -j"$(nproc)" >/dev/null || exit 1
    if [[ -n $build_only ]]; then
        exec bash scripts/fuzz-loader.sh --build-only
    fi
fi
mkdir -p "$build"

# The test fixtures of the same pages seed the fuzzers too, beside their own seeds.
declare -A fixtures=(
    [remote_config]=docs
    [catalogue_pages]=tests/fixtures/catalogue
    [search_pages]=tests/fixtures/search
    [live_pages]=tests/fixtures/live
    [program_patterns]="tests/fixtures/catalogue tests/fixtures/search tests/fixtures/live"
)

# Runs one target for the time given; its log is $build/<target>.log, its exit status the last
# line of $build/<target>.status.
run_target() {
    local target=$1
    rm -f "$build/$target.status"
    if [[ $target == loader ]]; then
        bash scripts/fuzz-loader.sh "$seconds" >"$build/$target.log" 2>&1
        echo $? >"$build/$target.status"
        return
    fi
    local seeds=fuzz/corpus/$target
    local work=$build/corpus/$target
    local findings=$build/findings/$target
    mkdir -p "$seeds" "$work" "$findings"
    # New inputs go into the working corpus; the committed seeds stay as they are.
    "$tree/fuzz/${target}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
        -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" "$work" "$seeds" \
        ${fixtures[$target]:-} >"$build/$target.log" 2>&1
    echo $? >"$build/$target.status"
}

# The parsers' targets, then the loader's (scripts/fuzz-loader.sh), in one queue.
targets=()
for fuzzer in "$tree"/fuzz/*_fuzzer; do
    targets+=("$(basename "$fuzzer" _fuzzer)")
done
targets+=(loader)
# One target per core at a time: each is a single process that keeps its core busy.
slots=$(nproc)
running=0
for target in "${targets[@]}"; do
    if ((running == slots)); then
        wait -n
        running=$((running - 1))
    fi
    run_target "$target" &
    running=$((running + 1))
done
wait

failed=()
total_runs=0
printf '%-18s %12s %10s %10s\n' target executions "cov start" "cov end"
for target in "${targets[@]}"; do
    [[ $target == loader ]] && continue
    log=$build/$target.log
    status=$(cat "$build/$target.status" 2>/dev/null || echo 1)
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    start=$(sed -n 's/.*INITED cov: \([0-9]*\).*/\1/p' "$log" | head -1)
    end=$(sed -n 's/.*\(DONE\|pulse\|NEW\|REDUCE\) *cov: \([0-9]*\).*/\2/p' "$log" | tail -1)
    printf '%-18s %12s %10s %10s\n' "$target" "${runs:-?}" "${start:-?}" "${end:-${start:-?}}"
    total_runs=$((total_runs + ${runs:-0}))
    if [[ $status -ne 0 ]]; then
        failed+=("$target")
        tail -40 "$log"
    fi
done
echo "parsers: $total_runs inputs executed in all"

# The loader's own report: how long it ran and its verdict (its whole log on a fault).
if [[ $(cat "$build/loader.status" 2>/dev/null || echo 1) -ne 0 ]]; then
    failed+=(loader)
    tail -40 "$build/loader.log"
else
    grep -E '^(== fuzzing|PASS|FAIL)|number_of_executed_units' "$build/loader.log"
fi

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "Fuzzing found faults in: ${failed[*]}"
    exit 1
fi
echo "Fuzzing found no fault."
