#!/usr/bin/env bash
# Opens the live window in the demo build, lets the "YY首页" category load from the demo server
# and saves a picture of the window: screenshots/demo-live-window.png.
# LUMARU_BUILD_DIR picks the build directory (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/demo-session.sh
picture=screenshots/demo-live-window.png
start_session --demo
open_side_panel
click_link YY直播
read -r live _ < <("${xhelper[@]}" wait lumaru 400 400 30 "LumaruVIP歪歪直播")
echo "Live window $live"
sleep 1
"${xhelper[@]}" click "$live" 36 36  # "YY首页", 56 x 32 at 8, 16
sleep "${LUMARU_SCREENSHOT_SETTLE:-3}"
import -window "$live" "$picture"
echo "Saved $picture"
