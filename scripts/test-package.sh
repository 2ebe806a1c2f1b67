#!/usr/bin/env bash
# The round a user makes with the Debian package, on this machine (as root, or through sudo):
# build it (or make it from the built tree LUMARU_PACKAGE_TREE names), check it as a packager
# would (lintian, desktop-file-validate, appstreamcli), install it with apt-get, ask the installed
# program for its version, help and a wrong option, start it and the demo launcher on a virtual
# display until their main windows show, remove the package and check that nothing of it is left
# in /usr.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root() {
    if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

bash scripts/install-deps.sh test
# LUMARU_PACKAGE_TREE: make the package from this built tree (scripts/package.sh --tree).
bash scripts/package.sh ${LUMARU_PACKAGE_TREE:+--tree "$LUMARU_PACKAGE_TREE"}
version=$(sed -n 's/^project(Lumaru VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=dist/lumaru_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || fail "scripts/package.sh did not write $deb"

echo "=== lintian"
lintian --fail-on error "$deb"
echo "=== desktop-file-validate"
desktop-file-validate packaging/*.desktop
echo "=== appstreamcli validate"
appstreamcli validate --no-net packaging/cn.lumaru.Lumaru.metainfo.xml
grep -q "<release version=\"$version\"" packaging/cn.lumaru.Lumaru.metainfo.xml ||
    fail "the metainfo file has no release entry for $version"

pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    # A failed round does not leave the package behind.
    if dpkg-query -W -f='${Status}' lumaru 2>/dev/null | grep -q "ok installed"; then
        as_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq lumaru >/dev/null || true
    fi
}
trap cleanup EXIT

echo "=== install"
browser_before=$(dpkg-query -W -f='${Status}' chromium 2>/dev/null || true)
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
dpkg-query -W -f='${Status} ${Version}\n' lumaru | grep -qx "install ok installed $version" ||
    fail "lumaru $version is not installed"
installed=$(dpkg -L lumaru)
for path in /usr/bin/lumaru /usr/bin/lumaru-demo /usr/bin/lumaru-demo-server \
    /usr/bin/lumaru-demo-launcher /usr/share/applications/cn.lumaru.Lumaru.desktop \
    /usr/share/metainfo/cn.lumaru.Lumaru.metainfo.xml /usr/share/icons/hicolor/48x48/apps/lumaru.png \
    /usr/share/doc/lumaru/copyright /usr/share/lumaru/filters/easylist.txt \
    /usr/share/lumaru/filters/urlhaus-filter-online.txt /usr/share/lumaru/filters/ublock-unbreak.txt \
    /usr/share/lumaru/filters/public_suffix_list.dat /usr/share/lumaru/resources/noop.js \
    /usr/share/lumaru/resources/noop.html; do
    [[ -e $path ]] || fail "$path is missing after the install"
done
# The filter lists come with the package itself: it must not pull in a browser.
if [[ $browser_before != *"ok installed"* ]] &&
    dpkg-query -W -f='${Status}' chromium 2>/dev/null | grep -q "ok installed"; then
    fail "installing lumaru brought in chromium"
fi

echo "=== command line"
# No display at all: --version, --help and a wrong option must not need a window.
[[ $(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/lumaru --version) == "lumaru $version" ]] ||
    fail "lumaru --version does not print 'lumaru $version'"
env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/lumaru --help | grep -q -- "--version" ||
    fail "lumaru --help does not list --version"
env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/lumaru --help | grep -q -- "--config" ||
    fail "lumaru --help does not list --config"
status=0
message=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/lumaru --config ftp://x/c.html 2>&1) ||
    status=$?
[[ $status -eq 2 && $message == *"ftp://x/c.html"* ]] ||
    fail "a malformed --config address ended with $status and said: $message"
status=0
message=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/lumaru --no-such-option 2>&1) || status=$?
[[ $status -eq 2 && $message == *"no-such-option"* ]] ||
    fail "an unknown option ended with $status and said: $message"
[[ $(env -u DISPLAY /usr/bin/lumaru-demo --version) == "lumaru-demo $version" ]] ||
    fail "lumaru-demo --version does not print 'lumaru-demo $version'"

echo "=== the installed program on a virtual display"
exec 4< <(Xvfb -displayfd 1 -screen 0 1600x900x24 -nolisten tcp 2>/dev/null)
pids+=($!)
read -r -t 20 number <&4 || fail "Xvfb did not start"
export DISPLAY=:$number
[[ $(id -u) -eq 0 ]] && export QTWEBENGINE_DISABLE_SANDBOX=1
xhelper=(/usr/bin/python3 scripts/x11-windows.py)
log=$(mktemp)

# First comes the notice window: offline it stays until it is closed, online the up-to-date
# message is answered with Return. Then the main window, whose title is the caption of the remote
# configuration page; offline that caption is empty and Qt shows the program's name instead.
/usr/bin/lumaru 2>"$log" &
program=$!
pids+=("$program")
read -r first title < <("${xhelper[@]}" wait lumaru 50 30 60) ||
    { cat "$log" >&2; fail "no window of the installed program showed"; }
if [[ ${title:-} == "信息：" ]]; then
    "${xhelper[@]}" press "$first" Return
    caption=()
else
    "${xhelper[@]}" close "$first"
    caption=(lumaru)
fi
read -r main title < <("${xhelper[@]}" wait lumaru 900 400 60 "${caption[@]}") ||
    { cat "$log" >&2; fail "the main window of the installed program did not show"; }
echo "The installed program's main window $main shows, titled '$title'."
kill "$program"
wait "$program" 2>/dev/null || true

# The demo launcher: the server for as long as the demo runs, and not a moment longer. A server
# already answering on the demo port is the launcher's to use and leave alone, and then there is
# no lifetime of its own server to check.
port_taken=false
(exec 3<>/dev/tcp/127.0.0.1/17878) 2>/dev/null && port_taken=true
$port_taken && echo "Note: a demo server already answers on port 17878; the launcher uses it."
/usr/bin/lumaru-demo-launcher 2>"$log" &
launcher=$!
pids+=("$launcher")
read -r first title < <("${xhelper[@]}" wait lumaru-demo 50 30 60) ||
    { cat "$log" >&2; fail "no window of the demo showed"; }
if [[ ${title:-} == "信息：" ]]; then
    "${xhelper[@]}" press "$first" Return
else
    "${xhelper[@]}" close "$first"
fi
"${xhelper[@]}" wait lumaru-demo 900 400 60 "Lumaru演示版" >/dev/null ||
    { cat "$log" >&2; fail "the demo's main window did not show with the demo page's caption"; }
demo=$(pgrep -P "$launcher" -x lumaru-demo) || fail "the launcher's lumaru-demo is not its child"
if $port_taken; then
    kill "$demo"
    wait "$launcher" 2>/dev/null || true
else
    server=$(pgrep -P "$launcher" -f '/lumaru-demo-server$') || fail "the launcher started no server"
    kill "$demo"
    wait "$launcher" 2>/dev/null || true
    for _ in {1..50}; do
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
    ! kill -0 "$server" 2>/dev/null || fail "the demo server outlived the demo"
fi
rm -f "$log"

echo "=== remove"
as_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq lumaru >/dev/null
if dpkg-query -W -f='${Status}' lumaru 2>/dev/null | grep -q "ok installed"; then
    fail "lumaru is still installed"
fi
left=()
while read -r path; do
    # Directories such as /usr/share/icons belong to other packages too and stay.
    if [[ -e $path && ! -d $path ]] || [[ -d $path && $path == *lumaru* ]]; then
        left+=("$path")
    fi
done <<<"$installed"
shopt -s nullglob
left+=(/usr/bin/lumaru*)
[[ ${#left[@]} -eq 0 ]] || fail "left in /usr after the removal: ${left[*]}"
echo "The package installs, starts, and goes away without a trace."
