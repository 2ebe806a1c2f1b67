#!/usr/bin/env bash
# Two pictures of the program on a desktop without a tray:
# - screenshots/first-start-no-page.png: lumaru's very first start offline (this machine reaches no
#   outside site, and a fresh data folder keeps nothing): the notice says why there are no routes
#   and where to set them;
# - screenshots/demo-minimised-window-list.png: the demo build minimised under openbox, which has
#   no tray: the window stays in the window manager's window list (opened with a middle click on
#   the desktop), from where it comes back;
# - screenshots/demo-keyboard-focus.png: the demo build driven by keys alone, its side link
#   "视频搜索" reached with Tab and showing the focus ring.
# LUMARU_BUILD_DIR picks the build directory (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/demo-session.sh
notice=screenshots/first-start-no-page.png
listed=screenshots/demo-minimised-window-list.png
focused=screenshots/demo-keyboard-focus.png
XDG_DATA_HOME=$(mktemp -d -t lumaru-first.XXXXXX)
export XDG_DATA_HOME

session_saving_first_window "$notice"
rm -rf "$XDG_DATA_HOME"

command -v openbox >/dev/null && command -v xdotool >/dev/null || bash scripts/install-deps.sh test
ninja -C "$build" lumaru-demo lumaru-demo-server
LUMARU_DESKTOP_SCREENSHOT=$PWD/$listed dbus-run-session -- /usr/bin/python3 \
    tests/desktop/desktop_session_test.py minimise "$build/src/demo/lumaru-demo" \
    "$build/src/demo/lumaru-demo-server"
echo "Saved $listed"
LUMARU_DESKTOP_SCREENSHOT=$PWD/$focused dbus-run-session -- /usr/bin/python3 \
    tests/desktop/desktop_session_test.py keyboard "$build/src/demo/lumaru-demo" \
    "$build/src/demo/lumaru-demo-server"
echo "Saved $focused"
