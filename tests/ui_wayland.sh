#!/usr/bin/env bash
# Starts the real program on Qt's Wayland platform under a headless Wayland compositor
# (weston, no display, no input devices) and checks that it shows its window: a toplevel
# titled Form1 whose surface gets a buffer at least as large as the window's 918 x 588
# client area and is mapped on the compositor's output, with the program still running a
# second later and no warning from Qt. Then ends it with SIGTERM, as a session's end does,
# and checks that it went at once, by that signal and not by a crash. (The window's real
# behaviour under X is tests/ui_window.sh's; the headless compositor has no pointer or
# keyboard to click or type with.)
#
#   tests/ui_wayland.sh WORMDANCE WORK-DIR
#
# Exits 77 (skipped), saying why, when weston or Qt's Wayland platform is missing or the
# compositor cannot start here.
set -euo pipefail
program=$1
work=$2
rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
skip() {
    echo "SKIPPED: $*"
    exit 77
}

command -v weston >/dev/null || skip "weston is not installed (scripts/install-deps --test installs it)."
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || true)
[[ -n "$plugins" && -e "$plugins/platforms/libqwayland-generic.so" ]] \
    || skip "Qt's Wayland platform is not installed (qt6-wayland; scripts/install-deps --test installs it)."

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
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
    [[ -n "$compositor" ]] && kill "$compositor" 2>/dev/null || true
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

sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended by itself after showing its window (its log: $log)"
# Anything but the protocol trace is Qt or the program complaining.
if grep -v '^\[' "$log" | grep -q .; then
    grep -v '^\[' "$log" >&2
    fail "the program wrote warnings on the Wayland platform"
fi

kill -TERM "$pid"
status=0
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end within 10 s of SIGTERM"
wait "$pid" || status=$?
pid=
((status == 128 + 15)) || fail "the program ended with status $status on SIGTERM, not by the signal"
echo "PASSED"
