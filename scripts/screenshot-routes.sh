#!/usr/bin/env bash
# In the demo build, waits for the route check and saves two pictures:
# - screenshots/demo-route-health.png: the main window with its route selector open, every route
#   marked (answering, slow, not answering, not set up);
# - screenshots/demo-route-settings.png: the "线路设置" dialog, opened from the selector's context
#   menu.
# LUMARU_BUILD_DIR picks the build directory (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/demo-session.sh
health=screenshots/demo-route-health.png
settings=screenshots/demo-route-settings.png
XDG_CONFIG_HOME=$(mktemp -d -t lumaru-routes.XXXXXX)
export XDG_CONFIG_HOME
start_session --demo
open_side_panel                          # the top bar with the route selector comes too
sleep "${LUMARU_SCREENSHOT_SETTLE:-5}"   # the silent route takes the whole 3 s deadline
"${xhelper[@]}" click "$main" 244 18     # the route selector "组合框1" at 200, 8 (88 x 20)
sleep 1
read -r x y < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {print x, $4}')
import -window root -crop "965x532+$x+$y" +repage "$health"
echo "Saved $health"
"${xhelper[@]}" press "$main" Escape
sleep 0.5
"${xhelper[@]}" click "$main" 244 18 1 3  # the context menu
sleep 0.5
# 换下一条线路, 换上一条线路, 重新检测, 线路设置…
for key in Down Down Down Down Return; do "${xhelper[@]}" press "$main" "$key"; done
read -r dialog _ < <("${xhelper[@]}" wait lumaru 500 200 20 "线路设置")
sleep 1
import -window "$dialog" "$settings"
echo "Saved $settings"
rm -rf "$XDG_CONFIG_HOME"
