#!/usr/bin/env bash
# Fails when a source file under src/ includes a header from a higher floor, or from another
# folder of its own floor. The floors, from the top down; folders on one line share a floor.
set -euo pipefail
cd "$(dirname "$0")/.."

floors=(
    "demo"                     # the demo program and its loopback world
    "app"                      # entry routine, start-up and exit, the main and music windows
    "catalogue search live"    # the windows that play through the main browser
    "config playback skin"     # remote configuration, routes and play, skins and the loader
    "blocking"                 # the browsers' request blocking: interceptor, lists, switch
    "toolkit instance"         # the window toolkit; one program at a time
    "common"                   # Qt-free shared state, worker threads, endpoints
    "lists"                    # filter lists kept current: catalogue, checks, kept copies, fetch
    "net filter"               # the page fetchers, cookies, page charsets; the ad and malware host
                               # filter
    "regex"                    # the regular-expression object
    "text"                     # GBK text, conversions and searches
    "assets"                   # pictures and icons (no code)
)

declare -A floor_of
for index in "${!floors[@]}"; do
    for folder in ${floors[index]}; do
        floor_of[$folder]=$((${#floors[@]} - index))  # higher number, higher floor
    done
done

status=0
for folder in src/*/; do
    folder=$(basename "$folder")
    if [[ -z ${floor_of[$folder]:-} ]]; then
        echo "src/$folder/ is on no floor: add it to scripts/check-floors.sh"
        status=1
    fi
done

while IFS=: read -r file line include; do
    from=${file#src/}
    from=${from%%/*}
    to=$(sed -E 's/^#include "([^/"]+)\/.*/\1/' <<<"$include")
    [[ $to == "$include" || $to == "$from" ]] && continue  # no folder named, or its own folder
    [[ -z ${floor_of[$from]:-} ]] && continue               # reported above
    if [[ -z ${floor_of[$to]:-} ]]; then
        continue                                            # not one of ours (a generated file)
    fi
    if ((floor_of[$to] >= floor_of[$from])); then
        echo "$file:$line: $from/ includes $to/, which is not on a lower floor"
        status=1
    fi
done < <(grep -rnE '^#include "[^"]+/' src --include='*.h' --include='*.cpp' --include='*.c')

if ((status == 0)); then
    echo "Every include runs to a lower floor."
fi
exit "$status"
