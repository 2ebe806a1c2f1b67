#!/usr/bin/env bash
# Plays the demo clip in the demo build and saves two pictures: the main window with a route page
# playing it (screenshots/demo-playing.png) and the same page full screen after a double-click
# on the video (screenshots/demo-full-screen.png); Esc then brings the main window back.
# LUMARU_BUILD_DIR picks the build directory (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/demo-session.sh
playing=screenshots/demo-playing.png
full=screenshots/demo-full-screen.png
start_session --demo
open_side_panel                          # the top bar with the address box and "播放" comes too
"${xhelper[@]}" click "$main" 592 20     # "播放": route 0 with the demo video page's address
# The route page plays the clip at once; the pop-up it asks for without a click is dropped.
sleep "${LUMARU_SCREENSHOT_SETTLE:-5}"
import -window "$main" "$playing"
echo "Saved $playing"

# A double-click on the video asks the page to go full screen.
"${xhelper[@]}" click "$main" 531 330 2
read -r screen _ < <("${xhelper[@]}" wait lumaru 1600 900 20)
sleep 2
import -window root "$full"
echo "Saved $full"
# Esc in the full-screen window brings the page back into the main window.
"${xhelper[@]}" press "$screen" Escape
sleep 1
"${xhelper[@]}" list
