#!/usr/bin/env bash
# Starts on the kept configuration and saves two pictures:
# - screenshots/kept-offline-notice.png: lumaru offline (this machine reaches no outside site)
#   after a first start on a page of its own (--config docs/remote-config-sample.html) kept its
#   routes: the small notice window says, quietly, that the routes are the kept ones;
# - screenshots/demo-kept-playing.png: the demo build started against a demo server that serves no
#   configuration page (--no-config), after an earlier start kept the page: "播放" plays route 0
#   from the kept routes.
# Both runs keep their files in a temporary data folder, never the user's.
# LUMARU_BUILD_DIR picks the build directory (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/demo-session.sh
notice=screenshots/kept-offline-notice.png
playing=screenshots/demo-kept-playing.png
XDG_DATA_HOME=$(mktemp -d -t lumaru-kept.XXXXXX)
export XDG_DATA_HOME

# The program on a page of its own, then offline on what it kept.
program_args=(--config docs/remote-config-sample.html)
start_session
end_session
program_args=()
session_saving_first_window "$notice"

# The demo: one start keeps the demo page, the next finds no page and plays the kept route 0.
start_session --demo
end_session
server_args=(--no-config)
start_session --demo
open_side_panel
"${xhelper[@]}" click "$main" 592 20     # "播放": route 0 with the demo video page's address
sleep "${LUMARU_SCREENSHOT_SETTLE:-5}"
import -window "$main" "$playing"
echo "Saved $playing"
rm -rf "$XDG_DATA_HOME"
