#!/usr/bin/env bash
# Builds every libFuzzer target of the parsers of outside data (clang, with the address and
# undefined-behaviour sanitizers) and runs each for a bounded time over its committed seeds in
# fuzz/corpus/, then the in-memory loader's target (scripts/fuzz-loader.sh). Prints, per target,
# the inputs executed and the coverage it started and ended with. The test fixtures of the same
# pages are seeds too. Exits non-zero when a target
# finds a fault; the input that caused it is kept as build/fuzz/findings/<target>/crash-* (add it
# to the target's seeds once fixed).
#
#   scripts/fuzz.sh [seconds per target]        default 20
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLUMARU_GUI=OFF -DLUMARU_TESTS=OFF -DLUMARU_FUZZ=ON >/dev/null || exit 1
ninja -C "$build" -j"$(nproc)" >/dev/null || exit 1

# The test fixtures of the same pages seed the fuzzers too, beside their own seeds.
declare -A fixtures=(
    [remote_config]=docs
    [catalogue_pages]=tests/fixtures/catalogue
    [search_pages]=tests/fixtures/search
    [live_pages]=tests/fixtures/live
    [program_patterns]="tests/fixtures/catalogue tests/fixtures/search tests/fixtures/live"
)

failed=()
total_runs=0
printf '%-18s %12s %10s %10s\n' target executions "cov start" "cov end"
for fuzzer in "$build"/fuzz/*_fuzzer; do
    target=$(basename "$fuzzer" _fuzzer)
    seeds=fuzz/corpus/$target
    mkdir -p "$seeds"
    work=$build/corpus/$target
    findings=$build/findings/$target
    mkdir -p "$work" "$findings"
    log=$build/$target.log
    # New inputs go into the working corpus; the committed seeds stay as they are.
    "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
        -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" "$work" "$seeds" \
        ${fixtures[$target]:-} >"$log" 2>&1
    status=$?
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

bash scripts/fuzz-loader.sh "$seconds" || failed+=(loader)

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "Fuzzing found faults in: ${failed[*]}"
    exit 1
fi
echo "Fuzzing found no fault."
