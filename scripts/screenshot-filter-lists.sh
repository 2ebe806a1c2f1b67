#!/usr/bin/env bash
# In the demo build, with AdGuard Chinese added in the demo's settings, waits for the first round
# of list checks (the demo world serves newer copies of the shipped lists, the Chinese list, and a
# login page where the quick-fix list should be), opens "过滤规则…" from the route selector's
# context menu and saves the dialog: screenshots/demo-filter-lists.png.
# LUMARU_BUILD_DIR picks the build directory (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/demo-session.sh
shot=screenshots/demo-filter-lists.png
XDG_CONFIG_HOME=$(mktemp -d -t lumaru-lists-config.XXXXXX)
XDG_DATA_HOME=$(mktemp -d -t lumaru-lists-data.XXXXXX)
export XDG_CONFIG_HOME XDG_DATA_HOME
mkdir -p "$XDG_CONFIG_HOME/lumaru-demo"
printf '[filterlists]\nadded=CHN-0\n' >"$XDG_CONFIG_HOME/lumaru-demo/lumaru.conf"
start_session --demo
open_side_panel                          # the top bar with the route selector comes too
# The first round of checks starts 15 s after the lists are read.
sleep "${LUMARU_SCREENSHOT_LISTS_SETTLE:-25}"
"${xhelper[@]}" click "$main" 244 18 1 3  # the route selector's context menu
sleep 0.5
# 换下一条线路, 换上一条线路, 重新检测, 线路设置…, 自动换线路, 拦截广告, 过滤规则…
for key in Down Down Down Down Down Down Down Return; do "${xhelper[@]}" press "$main" "$key"; done
read -r dialog _ < <("${xhelper[@]}" wait lumaru 600 300 20 "过滤规则")
sleep 1
import -window "$dialog" "$shot"
echo "Saved $shot"
rm -rf "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
