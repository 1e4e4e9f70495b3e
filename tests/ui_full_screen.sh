#!/usr/bin/env bash
# Starts the real program in a virtual X server (1920 x 1080) under a window manager,
# paints the first picture with "1 run", presses F11 and checks that the picture covers
# the screen as it should: its 110 x 110 cells of 5 pixels (550 x 550, not the strip of 3
# pixels beyond them that no whole cell covers) 9 screen pixels each (the largest whole
# number that fits 1080 pixels), centred on black, pixel for pixel the renderer's cells
# scaled.
# Then Escape, and the window is back as it was: 918 x 588 at its place, with the focus
# in the field that had it (a key typed lands there). Last, a tick's error box opens on top
# of the full screen.
#
#   tests/ui_full_screen.sh WORMDANCE WORMDANCE-RENDER WORK-DIR
#
# Exits 77 (skipped) when a tool is missing; under CI=true that fails it.
set -euo pipefail
source "$(dirname "$0")/x_session.sh"

if [[ "${1:-}" != --inside ]]; then
    require_tools xvfb-run xauth xdotool xwininfo xprop wmctrl openbox import convert compare
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" --inside "$@"
fi
shift
program=$1
renderer=$2
work=$3
start_x_session "$work"

"$renderer" "$work/expected.png" >/dev/null || fail "wormdance-render failed"
# The screen as it should be: black, the picture's cells 9 pixels each at (465, 45).
convert -size 1920x1080 xc:black \( "$work/expected.png" -crop 550x550+0+0 +repage -sample 110x110 -scale 900% \) \
    -geometry +465+45 -composite "$work/expected-screen.png"

"$program" >"$work/program.log" 2>&1 &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1) \
    || fail "no window named Form1 appeared"
frame_extents "$window" >/dev/null
sleep 0.5
before=$(geometry "$window")
[[ "$before" == 918x588+* ]] || fail "the window is $before, not 918 x 588"
IFS=+ read -r _ X Y <<<"$before"
click() {
    # --sync waits for the pointer to move, so it must not be there already: a pixel aside
    # first.
    xdotool mousemove $((X + $1 + 1)) $((Y + $2))
    xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1
}
click 840 400   # "1 run"
click 869 556   # Lines
sleep 0.5
click 860 330   # Fade factor: the focus is there
xdotool key --clearmodifiers End

xdotool key --clearmodifiers F11
shown=
for _ in $(seq 1 50); do
    active=$(xdotool getactivewindow 2>/dev/null || true)
    if [[ -n "$active" && "$active" != "$window" && "$(geometry "$active")" == 1920x1080+0+0 ]]; then
        import -window root "$work/full-screen.png"
        if [[ $(differing_pixels "$work/full-screen.png" "$work/expected-screen.png") == 0 ]]; then
            shown=yes
            break
        fi
    fi
    sleep 0.2
done
[[ -n "$shown" ]] || fail "after F11 the screen ($work/full-screen.png) is not the picture's cells 9 pixels each on black ($work/expected-screen.png)"

xdotool key --clearmodifiers Escape
wait_until_active "$window" || fail "after Escape the window is not the active one"
after=$(geometry "$window")
[[ "$after" == "$before" ]] || fail "after Escape the window is $after, not $before as before"
import -window root "$work/back-screen.png"
convert "$work/back-screen.png" -crop 553x553+$((X + 16))+$((Y + 16)) +repage "$work/back.png"
[[ $(differing_pixels "$work/back.png" "$work/expected.png") == 0 ]] \
    || fail "after Escape the window's picture ($work/back.png) is not the one it showed"
# The focus is back in the Fade factor field: a digit typed there lands at its end.
xdotool type 7
sleep 0.5
import -window root "$work/typed-screen.png"
convert "$work/typed-screen.png" -crop 57x21+$((X + 832))+$((Y + 320)) +repage "$work/typed.png"
convert "$work/back-screen.png" -crop 57x21+$((X + 832))+$((Y + 320)) +repage "$work/untyped.png"
[[ $(differing_pixels "$work/typed.png" "$work/untyped.png") != 0 ]] \
    || fail "a key typed after Escape did not reach the Fade factor field"
# A tick's error box opens over the full screen, on top of it: a Fade factor of 0.5 doubles
# the cells until they overflow.
xdotool key --clearmodifiers Escape   # nothing on the window
click 860 330
xdotool key --clearmodifiers ctrl+a
xdotool type 0.5
click 860 218
xdotool key --clearmodifiers ctrl+a
xdotool type 5
click 840 400   # "1 run" off
click 869 556   # Lines
xdotool key --clearmodifiers F11
box=
for _ in $(seq 1 150); do
    box=$(xdotool search --onlyvisible --name "^$(basename "$program")\$" 2>/dev/null | head -n 1 || true)
    [[ -n "$box" ]] && break
    sleep 0.1
done
[[ -n "$box" ]] || fail "no error box opened when the dance overflowed on the full screen"
sleep 0.5
top=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/.*, //')
[[ $((top)) == $((box)) ]] || fail "the error box is not on top of the full screen (top: $top, box: $box)"
import -window root "$work/box-screen.png"
echo "F11 covers the 1920 x 1080 screen with the picture's cells 9 pixels each; Escape gives back the window as it was"
