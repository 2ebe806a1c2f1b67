#!/usr/bin/env bash
# In the demo build, meets route pages as they are and saves two pictures:
# - screenshots/demo-click-to-play.png: route 1's player takes no start but its own button's, so
#   the status line over the browser asks for a click on the player and the route is kept;
# - screenshots/demo-episode-picked.png: an episode picked inside route 6's page ("第2集"), which
#   the address box then shows as the address played.
# LUMARU_BUILD_DIR picks the build directory (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/demo-session.sh
click=screenshots/demo-click-to-play.png
episode=screenshots/demo-episode-picked.png
XDG_CONFIG_HOME=$(mktemp -d -t lumaru-route-pages.XXXXXX)
XDG_DATA_HOME=$XDG_CONFIG_HOME/data
export XDG_CONFIG_HOME XDG_DATA_HOME

server_args=(--route 1=own-button)
start_session --demo
open_side_panel                          # the top bar with the address box and "播放" comes too
"${xhelper[@]}" click "$main" 592 20     # "播放": route 1 with the demo video page's address
sleep "${LUMARU_SCREENSHOT_WAIT:-15}"    # the player is started once, and still waits
import -window "$main" "$click"
echo "Saved $click"
end_session

# On route 6, whose page's pop-ups the main browser does not play: the click on the episode opens
# the page's pop-up too, as real route pages do on their first click.
server_args=()
start_session --demo
open_side_panel
"${xhelper[@]}" click "$main" 244 18     # the route selector "组合框1"
sleep 0.5
for key in Down Down Down Down Down Return; do
    "${xhelper[@]}" press "$main" "$key"
    sleep 0.3
done
"${xhelper[@]}" click "$main" 592 20     # "播放": route 6 plays the film
sleep "${LUMARU_SCREENSHOT_PLAY:-8}"
"${xhelper[@]}" click "$main" 500 300 6 5   # the wheel, down to the episode list under the player
sleep 1
"${xhelper[@]}" click "$main" "${LUMARU_EPISODE_X:-270}" "${LUMARU_EPISODE_Y:-395}"  # "第2集"
sleep "${LUMARU_SCREENSHOT_EPISODE:-6}"
import -window "$main" "$episode"
echo "Saved $episode"
rm -rf "$XDG_CONFIG_HOME"
