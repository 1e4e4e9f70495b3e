# What the tests that drive programs in a virtual X server share; sourced by them.

# Exits 77 (skipped) unless every tool named is installed; under CI=true, where
# scripts/install-deps --test has run, a missing tool fails the test instead: a guard
# skipped there guards nothing.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || skip_for_missing "'$tool' is not installed"
    done
}

# Exits 77 (skipped), or 1 under CI=true, saying what a missing package keeps from running.
skip_for_missing() {
    if [[ "${CI:-}" == true ]]; then
        echo "FAILED: $* (scripts/install-deps --test installs it, and CI=true runs every test)." >&2
        exit 1
    fi
    echo "SKIPPED: $* (scripts/install-deps --test installs it)."
    exit 77
}

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# Readies WORK-DIR (emptied) and the X session for the program under test: Qt on X at the
# scale given (none: the platform's own), the EXIT trap that ends the program (`pid`) and
# the window manager (`wm`), and the window manager started, its output in WORK-DIR.
start_x_session() {
    local work=$1 scale=${2:-}
    rm -rf "$work"
    mkdir -p "$work"
    export QT_QPA_PLATFORM=xcb
    unset QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING
    if [[ -n "$scale" ]]; then
        export QT_SCALE_FACTOR=$scale
    else
        unset QT_SCALE_FACTOR
    fi
    pid=
    wm=
    trap stop_program_and_window_manager EXIT
    start_window_manager "$work/openbox.log"
}

# Starts openbox, its output in the file given, and waits until it answers (up to 30 s,
# which a busy machine may take); `wm` is its process.
start_window_manager() {
    openbox >"$1" 2>&1 &
    wm=$!
    for _ in $(seq 1 300); do
        wmctrl -m >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "the window manager did not start"
}

# Ends the program under test (`pid`) and the window manager (`wm`), those started; for an
# EXIT trap.
stop_program_and_window_manager() {
    [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null || true
    [[ -n "${wm:-}" ]] && kill "$wm" 2>/dev/null || true
}

# A window's client area's size and place, WIDTHxHEIGHT+X+Y.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                             /Width:/ {w=$NF} /Height:/ {h=$NF} END {print w "x" h "+" x "+" y}'
}

# The frame the window manager puts around a window, "left,right,top,bottom", once it has
# (up to 5 s); empty when it has not.
frame_extents() {
    local extents=
    for _ in $(seq 1 50); do
        extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ' ')
        [[ -n "$extents" ]] && break
        sleep 0.1
    done
    echo "$extents"
}

# Waits until WINDOW is the active one, up to TENTHS tenths of a second (default 50: 5 s);
# returns 1 when it is not by then.
wait_until_active() {
    for _ in $(seq 1 "${2:-50}"); do
        [[ "$(xdotool getactivewindow 2>/dev/null || true)" == "$1" ]] && return 0
        sleep 0.1
    done
    return 1
}

# How many pixels two pictures differ in.
differing_pixels() {
    compare -metric AE "$1" "$2" null: 2>&1 || true
}
