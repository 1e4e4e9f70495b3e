#!/usr/bin/env bash
# Starts the real program on one of Qt's desktop platforms and checks that it shows its
# window and ends; then ends it with SIGTERM, as a session's end does, and checks that it
# went at once, by that signal and not by a crash. (What the window does is
# tests/ui_window.sh's; here there is no window manager, pointer or keyboard.)
#
#   wayland: Qt's Wayland platform (QT_QPA_PLATFORM=wayland) under a headless Wayland
#            compositor (weston, no display, no input devices). The protocol trace must show
#            a toplevel titled Form1 whose surface gets a buffer at least as large as the
#            window's 918 x 588 client area and is mapped on the compositor's output.
#   x11:     a virtual X server and no QT_QPA_PLATFORM, Qt's Wayland platform installed: Qt
#            must choose X by itself, and a window Form1 with a client area of 918 x 588
#            must be mapped.
# Either way the program must still run a second later, having written no warning.
#
#   tests/ui_platform.sh wayland|x11 WORMDANCE WORK-DIR
#
# Exits 77 (skipped), saying why, when a tool is missing (under CI=true that fails it) or
# the display server cannot start here.
set -euo pipefail
source "$(dirname "$0")/x_session.sh"
platform=$1
program=$2
work=$3

skip() {
    echo "SKIPPED: $*"
    exit 77
}

# Waits a second, then checks that the program still runs, has written no line but those
# matching the pattern given (a protocol trace), and ends at once on SIGTERM, by the signal.
still_running_then_terminated() {
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "the program ended by itself after showing its window (its log: $log)"
    if grep -v "$1" "$log" | grep -q .; then
        grep -v "$1" "$log" >&2
        fail "the program wrote warnings on the $platform platform"
    fi
    kill -TERM "$pid"
    local status=0
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the program did not end within 10 s of SIGTERM"
    wait "$pid" || status=$?
    pid=
    ((status == 128 + 15)) || fail "the program ended with status $status on SIGTERM, not by the signal"
    echo "PASSED"
}

unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || true)
[[ -n "$plugins" && -e "$plugins/platforms/libqwayland-generic.so" ]] \
    || skip_for_missing "Qt's Wayland platform is not installed (qt6-wayland)"

if [[ "$platform" == x11 ]]; then
    require_tools Xvfb xdotool xwininfo
    rm -rf "$work"
    mkdir -p "$work"
    # Xvfb picks a free display itself and names it (-displayfd): no race with another
    # virtual X server starting at the same time.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    server=$!
    pid=
    trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; kill "$server" 2>/dev/null; wait' EXIT
    for _ in $(seq 1 100); do
        [[ -s "$work/display" ]] && break
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
    [[ -s "$work/display" ]] || skip "Xvfb could not start here (its log: $work/xvfb.log)."
    DISPLAY=:$(<"$work/display")
    export DISPLAY
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE
    # Qt warns without a runtime folder of the user's own; a session has one.
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    log=$work/program.log
    "$program" 2>"$log" &
    pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1) \
        || fail "no window named Form1 appeared on X"
    info=$(xwininfo -id "$window")
    width=$(sed -n 's/.*Width: *//p' <<<"$info")
    height=$(sed -n 's/.*Height: *//p' <<<"$info")
    echo "the window is shown on X, $width x $height"
    [[ "$width" == 918 && "$height" == 588 ]] || fail "the window's client area is $width x $height, not 918 x 588"
    still_running_then_terminated '^$'
    exit 0
fi
[[ "$platform" == wayland ]] || fail "no platform '$platform': wayland or x11"
rm -rf "$work"
mkdir -p "$work"

require_tools weston

# The compositor's socket lives in a folder of this run's own: a short path (a socket's
# path is limited to 107 bytes), private as Wayland asks, and no clash with a parallel run.
runtime=$(mktemp -d /tmp/wormdance-wayland.XXXXXX)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
export WAYLAND_DISPLAY=wayland-test
unset DISPLAY

compositor=
pid=
stop_all() {
    if [[ -n "$pid" ]]; then kill "$pid" 2>/dev/null || true; fi
    if [[ -n "$compositor" ]]; then kill "$compositor" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    rm -rf "$runtime"
}
trap stop_all EXIT

weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --width=1280 --height=1024 \
    --no-config --idle-time=0 --log="$work/weston.log" &
compositor=$!
for _ in $(seq 1 100); do
    [[ -S "$runtime/$WAYLAND_DISPLAY" ]] && break
    kill -0 "$compositor" 2>/dev/null || break
    sleep 0.1
done
if [[ ! -S "$runtime/$WAYLAND_DISPLAY" ]]; then
    tail -n 20 "$work/weston.log" >&2 || true
    skip "weston could not start headless here (its log: $work/weston.log)."
fi

# Qt's Wayland platform; the protocol trace (WAYLAND_DEBUG) shows what the window asks of
# the compositor and what the compositor answers.
export QT_QPA_PLATFORM=wayland
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING
log=$work/program.log
WAYLAND_DEBUG=client "$program" 2>"$log" &
pid=$!

# The surface of the toplevel titled Form1, once the compositor has put it on its output
# after a buffer was attached; the buffer's size.
shown() {
    awk '
        match($0, /xdg_surface@[0-9]+\.get_toplevel\(new id xdg_toplevel@[0-9]+/) {
            split(substr($0, RSTART, RLENGTH), g, "@")
            surface_of_top[g[3] + 0] = surface_of_xdg[g[2] + 0]
        }
        match($0, /get_xdg_surface\(new id xdg_surface@[0-9]+, wl_surface@[0-9]+/) {
            split(substr($0, RSTART, RLENGTH), g, "@")
            surface_of_xdg[g[2] + 0] = g[3] + 0
        }
        match($0, /xdg_toplevel@[0-9]+\.set_title\("Form1"\)/) {
            split(substr($0, RSTART, RLENGTH), g, "@")
            form = surface_of_top[g[2] + 0]
        }
        match($0, /create_buffer\(new id wl_buffer@[0-9]+, [0-9]+, [0-9]+, [0-9]+/) {
            split(substr($0, RSTART, RLENGTH), g, /@|, /)
            size[g[2] + 0] = g[4] " " g[5]
        }
        form != "" && match($0, "-> wl_surface@" form "\\.attach\\(wl_buffer@[0-9]+") {
            split(substr($0, RSTART, RLENGTH), g, "@")
            attached = size[g[3] + 0]
        }
        form != "" && attached != "" && $0 ~ "wl_surface@" form "\\.enter\\(wl_output@" {
            print attached; exit
        }
    ' "$log"
}
buffer=
for _ in $(seq 1 300); do
    buffer=$(shown)
    [[ -n "$buffer" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if [[ -z "$buffer" ]]; then
    grep -v '^\[' "$log" >&2 || true
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its window was shown (its log: $log)"
    fail "no window titled Form1 was shown within 30 s (its log: $log)"
fi
read -r width height <<<"$buffer"
echo "the window is shown, in a buffer of $width x $height"
((width >= 918 && height >= 588)) || fail "the window's buffer is $width x $height, smaller than 918 x 588"

# Anything but the protocol trace is Qt or the program complaining.
still_running_then_terminated '^\['
