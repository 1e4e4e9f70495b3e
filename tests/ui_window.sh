#!/usr/bin/env bash
# Starts the real program in a virtual X server and drives it as a person would: clicks
# "1 run" and Lines, and checks the picture on the screen pixel for pixel against the one
# wormdance-render writes; then, in a fresh start, types an Interval, clicks Lines and
# checks that the screen shows the renderer's pictures of later and later ticks.
#
#   tests/ui_window.sh WORMDANCE WORMDANCE-RENDER WORK-DIR
#
# Screenshots and pictures stay in WORK-DIR. Exits 77 (skipped) when a tool is missing.
set -euo pipefail

if [[ "${1:-}" != --inside ]]; then
    for tool in xvfb-run xauth xdotool import convert compare; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIPPED: '$tool' is not installed (scripts/install-deps --test installs it)."
            exit 77
        fi
    done
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside "$@"
fi
shift
program=$1
renderer=$2
work=$3
rm -rf "$work"
mkdir -p "$work"

# The platform's defaults: a real X window, no scaling asked for.
export QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

pid=
stop_program() {
    if [[ -n "$pid" ]]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        pid=
    fi
}
trap stop_program EXIT

# Starts the program and waits for its window; sets X and Y to the window's position.
start_program() {
    "$program" >"$work/program-$1.log" 2>&1 &
    pid=$!
    local window
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1) \
        || fail "no window named Form1 appeared"
    local WINDOW WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [[ "$WIDTH" == 910 && "$HEIGHT" == 576 ]] || fail "the window is $WIDTH x $HEIGHT, not 910 x 576"
}

click() {   # a point in the window's client area
    xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1
}

# Takes a screenshot and crops the picture, (16, 16) to (569, 569) in the window.
picture() {
    import -window root "$work/$1-screen.png"
    convert "$work/$1-screen.png" -crop 553x553+$((X + 16))+$((Y + 16)) +repage "$work/$1.png"
}

differing_pixels() {
    compare -metric AE "$1" "$2" null: 2>&1 || true
}

# Waits until the picture on the screen equals `expected`.
await_picture() {
    local name=$1 expected=$2 ae=
    for _ in $(seq 1 100); do
        picture "$name"
        ae=$(differing_pixels "$work/$name.png" "$expected")
        [[ "$ae" == 0 ]] && return 0
        sleep 0.2
    done
    fail "the picture on the screen ($work/$name.png) differs from $expected in $ae pixels"
}

"$renderer" "$work/expected.png" >/dev/null || fail "wormdance-render failed"
"$renderer" --ticks 60 --frames "$work/frames" "$work/last.png" >/dev/null || fail "wormdance-render failed"

# --- The first picture, with "1 run" so it stays on the screen.
start_program single
# Before Lines the picture area is the window's background, as the rest of the window.
background=
for _ in $(seq 1 50); do
    picture before
    background=$(convert "$work/before-screen.png" -format "%[pixel:p{$((X + 700)),$((Y + 300))}]" info:)
    colours=$(convert "$work/before.png" -unique-colors -format "%w" info:)
    area=$(convert "$work/before.png" -format "%[pixel:p{0,0}]" info:)
    [[ "$colours" == 1 && "$area" == "$background" ]] && break
    sleep 0.2
done
[[ "$colours" == 1 && "$area" == "$background" ]] \
    || fail "before Lines the picture area is not the window's background ($area, $colours colours; background $background)"

click 840 400   # "1 run"
click 869 556   # Lines
await_picture single "$work/expected.png"
convert "$work/single-screen.png" -crop 910x576+"$X"+"$Y" +repage "$work/window.png"
# The picture stays: no tick follows.
sleep 1
picture single-later
[[ $(differing_pixels "$work/single-later.png" "$work/expected.png") == 0 ]] \
    || fail "the picture changed after Lines with \"1 run\" checked"
stop_program

# --- A running dance: Interval 200, typed into the field.
start_program running
click 860 218   # Interval
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 50 200
click 869 556   # Lines
# Each screenshot shows the renderer's picture of some tick, later than the one before.
last=-1
for shot in 1 2 3; do
    sleep 1
    found=
    for _ in 1 2 3; do   # a screenshot taken in the middle of a repaint is taken again
        picture "running-$shot"
        for frame in "$work"/frames/frame-*.png; do
            if [[ $(differing_pixels "$work/running-$shot.png" "$frame") == 0 ]]; then
                found=$(basename "$frame" .png)
                found=$((10#${found#frame-}))
                break
            fi
        done
        [[ -n "$found" ]] && break
    done
    [[ -n "$found" ]] || fail "screenshot $work/running-$shot.png matches none of the renderer's first 60 ticks"
    ((found > last)) || fail "screenshot $shot shows tick $found, not later than $last"
    echo "screenshot $shot shows tick $found"
    last=$found
done
stop_program
echo "PASSED"
