#!/usr/bin/env bash
# Starts Lumaru on a virtual display, gets it past its start-up notice as a user would, and
# saves a picture of the main window.
#   screenshot.sh          the program against the real sites -> screenshots/main-window.png
#                          (offline, the notice window stays open: it is closed like a user would)
#   screenshot.sh --demo   the demo build and its server       -> screenshots/demo-main-window.png
#                          (the "已经是最新版本" message is answered with Return, and the main
#                          window must carry the demo page's caption)
# LUMARU_BUILD_DIR picks the build directory (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/demo-session.sh
if [[ ${1:-} == --demo ]]; then
    demo=true
    picture=screenshots/demo-main-window.png
else
    demo=false
    picture=screenshots/main-window.png
fi
start_session "$@"
# Without a window manager there is no title bar to see the caption in; check it here.
if $demo && [[ $caption != "Lumaru演示版" ]]; then
    echo "The main window does not carry the demo page's caption." >&2
    exit 1
fi
sleep "${LUMARU_SCREENSHOT_SETTLE:-4}"  # let the browsers paint
import -window "$main" "$picture"
echo "Saved $picture"
