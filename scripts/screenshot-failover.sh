#!/usr/bin/env bash
# In the demo build, plays the demo video on route 1, then presses "播放" on route 3, whose page
# says "解析失败", and saves two pictures:
# - screenshots/demo-route-switch.png: the status line over the browser while the video moves to
#   the next route ("线路3无法播放，正在换到线路…");
# - screenshots/demo-resume-note.png: the next route playing on from where route 1 was left, with
#   the resume note and its "从头播放".
# LUMARU_BUILD_DIR picks the build directory (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/demo-session.sh
switch=screenshots/demo-route-switch.png
resume=screenshots/demo-resume-note.png
XDG_CONFIG_HOME=$(mktemp -d -t lumaru-failover.XXXXXX)
XDG_DATA_HOME=$XDG_CONFIG_HOME/data
export XDG_CONFIG_HOME XDG_DATA_HOME
start_session --demo
open_side_panel                          # the top bar with the route selector comes too
"${xhelper[@]}" click "$main" 592 20     # "播放": route 1 with the demo video page's address
sleep "${LUMARU_SCREENSHOT_PLAY:-20}"    # long enough for a place worth keeping
"${xhelper[@]}" click "$main" 244 18     # the route selector "组合框1"
sleep 0.5
for key in Down Down Return; do          # its third route
    "${xhelper[@]}" press "$main" "$key"
    sleep 0.3
done
"${xhelper[@]}" click "$main" 592 20     # "播放" again, on route 3
sleep "${LUMARU_SCREENSHOT_SWITCH:-4}"
import -window "$main" "$switch"
echo "Saved $switch"
sleep "${LUMARU_SCREENSHOT_RESUME:-10}"
import -window "$main" "$resume"
echo "Saved $resume"
rm -rf "$XDG_CONFIG_HOME"
