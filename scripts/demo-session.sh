# Sourced by the screenshot scripts: builds the program (or the demo build with its server),
# starts it on a virtual display of its own and gets it past its start-up notice as a user
# would. Afterwards $main holds the main window's X id and $caption its caption; the display,
# server and program end with the calling script.
#   start_session [--demo]
#   open_side_panel        shows the main window's side panel with the links to the other windows
#   click_link NAME        clicks a link of the side panel by its layout name
# LUMARU_BUILD_DIR picks the build directory (default build/release). A script may set
# server_args and program_args (arrays) before start_session: the demo server's and the program's
# arguments. end_session ends the session, so that a script can start another one.

build=${LUMARU_BUILD_DIR:-build/release}
xhelper=(/usr/bin/python3 scripts/x11-windows.py)
session_pids=()
server_args=()
program_args=()

end_session() {
    for pid in "${session_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${session_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    session_pids=()
}

start_session() {
    local demo=false program
    [[ ${1:-} == --demo ]] && demo=true
    if ! command -v Xvfb >/dev/null || ! command -v import >/dev/null ||
        ! /usr/bin/python3 -c 'import Xlib' 2>/dev/null; then
        bash scripts/install-deps.sh test
    fi
    bash scripts/install-deps.sh run
    [[ -f $build/build.ninja ]] ||
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMARU_TESTS=OFF >/dev/null
    if $demo; then
        ninja -C "$build" lumaru-demo lumaru-demo-server
        program=$build/src/demo/lumaru-demo
    else
        ninja -C "$build" lumaru
        program=$build/src/app/lumaru
    fi
    mkdir -p screenshots
    trap end_session EXIT

    # A display of our own; Xvfb reports the number it took.
    exec 4< <(Xvfb -displayfd 1 -screen 0 1600x900x24 -nolisten tcp 2>/dev/null)
    session_pids+=($!)
    local number
    read -r -t 20 number <&4 || { echo "Xvfb did not start." >&2; exit 1; }
    export DISPLAY=:$number

    [[ $(id -u) -eq 0 ]] && export QTWEBENGINE_DISABLE_SANDBOX=1
    if $demo; then
        "$build"/src/demo/lumaru-demo-server "${server_args[@]}" >/dev/null &
        session_pids+=($!)
        until (exec 3<>/dev/tcp/127.0.0.1/17878) 2>/dev/null; do sleep 0.1; done
    fi
    "$program" "${program_args[@]}" 2>screenshots/program.log &
    session_pids+=($!)

    # The first window of the program: online (the demo too) the up-to-date message, titled
    # "信息：", whose OK button Return presses; offline the small untitled notice window, which
    # stays open until it is closed. Either way the main window follows.
    # A script that defines on_first_window sees that window first (its id, then its caption).
    local first title
    read -r first title < <("${xhelper[@]}" wait lumaru 50 30 60)
    if declare -F on_first_window >/dev/null; then
        on_first_window "$first" "${title:-}"
    fi
    if [[ ${title:-} == "信息：" ]]; then
        "${xhelper[@]}" press "$first" Return
    else
        "${xhelper[@]}" close "$first"
    fi
    read -r main caption < <("${xhelper[@]}" wait lumaru 900 400 60)
    echo "Main window $main, caption: $caption"
}

# The panel toggle "按钮1" stands at 0, 184 (24 x 104) while the panel is in.
# A whole session whose first window (the notice, or the up-to-date message) is saved to $1.
session_saving_first_window() {
    local shot=$1
    on_first_window() {
        sleep 1
        import -window "$1" "$shot"
        echo "Saved $shot (window caption: '$2')"
    }
    start_session
    end_session
    unset -f on_first_window
}

open_side_panel() {
    "${xhelper[@]}" click "$main" 12 236
    sleep 0.5
}

# Positions of the side panel's links once the panel is out (the panel starts at 0, 40).
click_link() {
    local x y
    case $1 in
        视频搜索) x=48 y=172 ;;
        YY直播) x=44 y=208 ;;
        C值视频) x=48 y=244 ;;
        *) echo "no such link: $1" >&2; return 1 ;;
    esac
    "${xhelper[@]}" click "$main" "$x" "$y"
}
