#!/usr/bin/env bash
# Opens the film catalogue in the demo build, loads the category "动作" as a user would, and saves
# a picture of the main window with the catalogue docked beside it:
# screenshots/demo-catalogue.png. LUMARU_BUILD_DIR picks the build directory (default
# build/release).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/demo-session.sh
start_session --demo
open_side_panel
click_link C值视频
read -r catalogue _ < <("${xhelper[@]}" wait lumaru 500 480 30 "Lumaru爱奇艺解析")
"${xhelper[@]}" click "$catalogue" 60 64  # "动作"
sleep "${LUMARU_SCREENSHOT_SETTLE:-6}"      # the demo site answers each page after a while
import -window root -crop 1530x560+40+40 screenshots/demo-catalogue.png
echo "Saved screenshots/demo-catalogue.png"
