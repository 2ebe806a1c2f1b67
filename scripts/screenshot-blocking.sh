#!/usr/bin/env bash
# Presses "播放" in the demo build and saves the route page with its ad frame blocked (empty, not an
# error page), and the route selector's context menu telling how many requests of the page were
# blocked: screenshots/demo-blocked-ads.png and screenshots/demo-blocked-count.png. Then it picks
# route 3 (no prefix), hands the demo a page that sends the browser on to a host of the URLhaus
# list, as a second start does, and saves the warning page: screenshots/demo-harmful-warning.png.
# LUMARU_BUILD_DIR picks the build directory (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/demo-session.sh
page=screenshots/demo-blocked-ads.png
count=screenshots/demo-blocked-count.png
warning=screenshots/demo-harmful-warning.png
XDG_CONFIG_HOME=$(mktemp -d -t lumaru-blocking.XXXXXX)
export XDG_CONFIG_HOME
start_session --demo
open_side_panel                          # the top bar with "播放" comes too
"${xhelper[@]}" click "$main" 592 20     # "播放": route 0 with the demo video page's address
sleep "${LUMARU_SCREENSHOT_SETTLE:-5}"
import -window "$main" "$page"
echo "Saved $page"
"${xhelper[@]}" click "$main" 244 18 1 3  # the route selector's context menu
sleep 1
read -r x y < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {print x, $4}')
import -window root -crop "965x532+$x+$y" +repage "$count"
echo "Saved $count"
"${xhelper[@]}" press "$main" Escape

# Route 3 has no prefix: an address handed over plays as it is.
"${xhelper[@]}" click "$main" 244 18
sleep 0.5
for key in Down Down Down Return; do "${xhelper[@]}" press "$main" "$key"; done
host=$(grep -m1 -E '^[a-z0-9.-]+\.[a-z]+$' "$build/filters/urlhaus-filter-online.txt")
"$build/src/demo/lumaru-demo" "http://127.0.0.1:17878/away.html?to=http://$host/"
sleep "${LUMARU_SCREENSHOT_SETTLE:-5}"
import -window "$main" "$warning"
echo "Saved $warning (harmful host: $host)"
rm -rf "$XDG_CONFIG_HOME"
