#!/usr/bin/env bash
# In the demo build, saves two pictures of everyday comfort:
# - screenshots/demo-recent-addresses.png: the address box's list of recent addresses, opened with
#   the Down key (the list is seeded as a returning user's would be);
# - screenshots/demo-recovery-page.png: the main window after the route page's renderer was
#   killed, showing the recovery page with "重新加载".
# LUMARU_BUILD_DIR picks the build directory (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/demo-session.sh
recent=screenshots/demo-recent-addresses.png
recovery=screenshots/demo-recovery-page.png
XDG_DATA_HOME=$(mktemp -d -t lumaru-comfort.XXXXXX)
export XDG_DATA_HOME
mkdir -p "$XDG_DATA_HOME/lumaru-demo"
{
    echo "Lumaru recent addresses 1"
    for path in /v_19rrm66em8.html /x/cover/r009isnukiff1ee/m0021d5e15e.html \
        /v/3/293541/f/3545884.html /v_show/id_XMTczNTkwNzUxMg==.html /v_19rr9if5bc.html; do
        echo "http://127.0.0.1:17878$path"
    done
    echo "end"
} >"$XDG_DATA_HOME/lumaru-demo/recent-addresses"

start_session --demo
open_side_panel                          # the top bar with the address box comes too
"${xhelper[@]}" click "$main" 460 20     # into the address box "编辑框1" (360, 8; 200 x 24)
"${xhelper[@]}" press "$main" Down
sleep 1
read -r x y < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {print x, $4}')
import -window root -crop "965x532+$x+$y" +repage "$recent"
echo "Saved $recent"
"${xhelper[@]}" press "$main" Escape
"${xhelper[@]}" click "$main" 592 20     # "播放"
sleep "${LUMARU_SCREENSHOT_SETTLE:-4}"
# The renderers: forked by the engine's zygote, they keep its command line.
for pid in $(pgrep -f -- 'QtWebEngineProcess --type=zygote'); do
    parent=$(ps -o ppid= -p "$pid" | tr -d ' ')
    if ps -o args= -p "$parent" | grep -q -- '--type=zygote'; then
        kill -KILL "$pid"
    fi
done
sleep 2
import -window "$main" "$recovery"
echo "Saved $recovery"
rm -rf "$XDG_DATA_HOME"
