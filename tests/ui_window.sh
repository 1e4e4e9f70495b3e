#!/usr/bin/env bash
# Starts the real program in a virtual X server under a window manager and drives it as a
# person would: clicks "1 run" and Lines, and checks the picture on the screen pixel for
# pixel against the one wormdance-render writes; in a fresh start, types an Interval,
# clicks Lines and checks that the screen shows the renderer's pictures of later and later
# ticks; in a third, clears the Fade factor while the dance runs, closes the one error box
# that opens, mends the field, sees the dance go on, opens another box and closes the
# window through the window manager, box and all. It also checks where the window opens,
# that it shrinks no smaller than designed, its name on the taskbar, and that closing it
# ends the program.
#
#   tests/ui_window.sh WORMDANCE WORMDANCE-RENDER WORK-DIR
#
# Screenshots and pictures stay in WORK-DIR, among them window.png: the whole window, frame
# and all, a second after Lines with the defaults. Exits 77 (skipped) when a tool is
# missing; under CI=true that fails it.
set -euo pipefail
source "$(dirname "$0")/x_session.sh"

if [[ "${1:-}" != --inside ]]; then
    require_tools xvfb-run xauth xdotool xwininfo xprop wmctrl openbox import convert compare
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside "$@"
fi
shift
program=$1
renderer=$2
work=$3
# The platform's defaults: a real X window, no scaling asked for.
start_x_session "$work"
stop_program() {
    if [[ -n "$pid" ]]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        pid=
    fi
}
stop_all() {
    stop_program
    [[ -n "$wm" ]] && kill "$wm" 2>/dev/null || true
}
trap stop_all EXIT

# Starts the program and waits for its window, framed by the window manager; sets X and Y
# to the client area's place on the screen, and FRAME to the whole window's geometry.
start_program() {
    "$program" >"$work/program-$1.log" 2>&1 &
    pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1) \
        || fail "no window named Form1 appeared"
    local extents
    extents=$(frame_extents "$window")
    [[ -n "$extents" ]] || fail "the window manager did not frame the window"
    local info width height left right top bottom
    info=$(xwininfo -id "$window")
    X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    width=$(sed -n 's/.*Width: *//p' <<<"$info")
    height=$(sed -n 's/.*Height: *//p' <<<"$info")
    [[ "$width" == 918 && "$height" == 588 ]] || fail "the window's client area is $width x $height, not 918 x 588"
    IFS=, read -r left right top bottom <<<"$extents"
    FRAME="$((width + left + right))x$((height + top + bottom))+$((X - left))+$((Y - top))"
}

# Error boxes on the screen: windows titled with the application's title.
boxes() {
    wmctrl -l | awk -v title="$(basename "$program")" '$NF == title' | wc -l
}

click() {   # a point in the window's client area
    # --sync waits for the pointer to move, so it must not be there already: a pixel aside
    # first.
    xdotool mousemove $((X + $1 + 1)) $((Y + $2))
    xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1
}

# Closes the window through the window manager, as its close button does, and checks that
# the program ends with status 0.
close_window() {
    wmctrl -c Form1
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the program did not end when its window was closed $1"
    wait "$pid" || fail "the program ended with status $? when its window was closed $1"
    pid=
}

# Takes a screenshot and crops the picture, (16, 16) to (569, 569) in the window.
picture() {
    import -window root "$work/$1-screen.png"
    convert "$work/$1-screen.png" -crop 553x553+$((X + 16))+$((Y + 16)) +repage "$work/$1.png"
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
# Opened at its designed place, which fits on this screen, and shrinking no further than
# its designed size, which keeps every control in sight.
[[ "$FRAME" == *+44+91 ]] || fail "the window opened at $FRAME, not at 44,91"
# Captioned "Form1", it is named on the taskbar (its icon name) by the application's title.
icon_name=$(xprop -id "$window" _NET_WM_ICON_NAME | sed -n 's/.* = "\(.*\)"$/\1/p')
[[ "$icon_name" == "$(basename "$program")" ]] || fail "the window's icon name is '$icon_name'"
xdotool windowsize "$window" 300 200
sleep 0.5
size=$(xwininfo -id "$window" | sed -n 's/.*Width: *//p; s/.*Height: *//p' | paste -sd x)
[[ "$size" == 918x588 ]] || fail "the window shrank to $size"
# Before Lines the picture area is the window's background, as the rest of the window.
background=
for _ in $(seq 1 50); do
    picture before
    background=$(convert "$work/before-screen.png" -format "%[pixel:p{$((X + 700)),$((Y + 300))}]" info:)
    colours=$(convert "$work/before.png" -unique-colors -format "%w" info:)
    area=$(convert "$work/before-screen.png" -format "%[pixel:p{$((X + 16)),$((Y + 16))}]" info:)
    [[ "$colours" == 1 && "$area" == "$background" ]] && break
    sleep 0.2
done
[[ "$colours" == 1 && "$area" == "$background" ]] \
    || fail "before Lines the picture area is not the window's background ($area, $colours colours; background $background)"

click 840 400   # "1 run"
click 869 556   # Lines
await_picture single "$work/expected.png"
convert "$work/single-screen.png" -crop 918x588+"$X"+"$Y" +repage "$work/single-window.png"
# The picture stays: no tick follows.
sleep 1
picture single-later
[[ $(differing_pixels "$work/single-later.png" "$work/expected.png") == 0 ]] \
    || fail "the picture changed after Lines with \"1 run\" checked"
close_window "with no box open"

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

# --- A tick that fails: the defaults, then the Fade factor cleared while the dance runs.
start_program failing
click 869 556   # Lines
sleep 1
import -window root "$work/defaults-screen.png"
convert "$work/defaults-screen.png" -crop "$FRAME" +repage "$work/window.png"
click 860 330   # Fade factor
xdotool key --clearmodifiers End BackSpace BackSpace BackSpace
for _ in $(seq 1 50); do
    (($(boxes) > 0)) && break
    sleep 0.1
done
sleep 1   # twenty failing ticks
[[ $(boxes) == 1 ]] || fail "$(boxes) error boxes are open while the ticks fail, not 1"
import -window root "$work/box-screen.png"
xdotool key --clearmodifiers Return   # OK
for _ in $(seq 1 50); do
    (($(boxes) == 0)) && break
    sleep 0.1
done
[[ $(boxes) == 0 ]] || fail "the error box did not close"
# The ticks go on failing behind no box, and the picture stays as it was (once the place
# the box covered is painted again).
sleep 0.5
picture failing-1
sleep 1
picture failing-2
[[ $(boxes) == 0 ]] || fail "a box opened again while the ticks kept failing alike"
[[ $(differing_pixels "$work/failing-1.png" "$work/failing-2.png") == 0 ]] \
    || fail "the picture changed while the ticks failed"
# Mended, the dance goes on.
click 860 330
xdotool type --delay 50 1.5
sleep 0.5
picture mended
[[ $(differing_pixels "$work/failing-2.png" "$work/mended.png") != 0 ]] || fail "the dance did not go on once the Fade factor was mended"
[[ $(boxes) == 0 ]] || fail "a box opened while the Fade factor was typed"
# An error box open, closing the window closes both.
click 860 274   # N worms
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 50 abc
click 869 556   # Lines
for _ in $(seq 1 50); do
    (($(boxes) > 0)) && break
    sleep 0.1
done
[[ $(boxes) == 1 ]] || fail "no error box opened for N worms 'abc'"
close_window "while an error box was open"
echo "PASSED"
