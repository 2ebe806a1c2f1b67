#!/usr/bin/env bash
# Opens the search window of the demo build from the main window's side panel, searches the
# demo search site for the series "westworld" and saves a picture of the window with its
# results: screenshots/demo-search-window.png.
# LUMARU_BUILD_DIR picks the build directory (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/demo-session.sh
picture=screenshots/demo-search-window.png
start_session --demo
open_side_panel
click_link 视频搜索
# The search window has no caption of its own, so X shows the program's name; the main window,
# larger still, carries the remote caption.
read -r search _ < <("${xhelper[@]}" wait lumaru 500 480 30 lumaru-demo)
echo "Search window $search"
sleep 1
"${xhelper[@]}" click "$search" 244 20  # the title box "编辑框1"
"${xhelper[@]}" type "$search" westworld
"${xhelper[@]}" click "$search" 340 20  # "电视剧搜索"
sleep "${LUMARU_SCREENSHOT_SETTLE:-3}"
import -window "$search" "$picture"
echo "Saved $picture"
