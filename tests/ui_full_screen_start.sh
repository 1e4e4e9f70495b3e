#!/usr/bin/env bash
# `wormdance --full-screen` in a virtual X server (1200 x 1200) under a window manager: it
# opens straight into the full screen, the default dance running there (the picture's
# cells scaled to 1100 x 1100, centred on black, showing the worms' green and changing
# from tick to tick), with no key pressed; Escape then leaves it for the window, 918 x 588
# and active.
#
#   tests/ui_full_screen_start.sh WORMDANCE WORK-DIR
#
# Exits 77 (skipped) when a tool is missing; under CI=true that fails it.
set -euo pipefail
source "$(dirname "$0")/x_session.sh"

if [[ "${1:-}" != --inside ]]; then
    require_tools xvfb-run xauth xdotool xwininfo wmctrl openbox import convert compare
    exec xvfb-run -a -s "-screen 0 1200x1200x24" "$0" --inside "$@"
fi
shift
program=$1
work=$2
start_x_session "$work"

# The brightest value of a part of a screenshot: 0 when it is all black.
brightest() {
    convert "$1" -crop "$2" +repage -format "%[max]" info:
}

"$program" --full-screen >"$work/program.log" 2>&1 &
pid=$!
window=$(timeout 30 xdotool search --sync --name '^Form1$' | head -n 1) || fail "no window named Form1 appeared"

# The view is active and covers the screen; the worms show in the picture's square and
# nothing around it; a later screenshot differs: the dance goes on.
shots=0
for _ in $(seq 1 150); do
    active=$(xdotool getactivewindow 2>/dev/null || true)
    if [[ -n "$active" && "$active" != "$window" && "$(geometry "$active")" == 1200x1200+0+0 ]]; then
        import -window root "$work/full-screen-$shots.png"
        if [[ $(brightest "$work/full-screen-$shots.png" 1100x1100+50+50) != 0 ]] &&
           [[ $(convert "$work/full-screen-$shots.png" -fill black -draw "rectangle 50,50 1149,1149" \
                    -format "%[max]" info:) == 0 ]]; then
            shots=$((shots + 1))
            if ((shots == 2)); then
                [[ $(differing_pixels "$work/full-screen-0.png" "$work/full-screen-1.png") != 0 ]] && break
                mv "$work/full-screen-1.png" "$work/full-screen-0.png"
                shots=1
            fi
        fi
    fi
    sleep 0.2
done
((shots == 2)) || fail "--full-screen did not show the dance running on the whole screen (its screenshots: $work/full-screen-*.png; its log: $work/program.log)"

xdotool key --clearmodifiers Escape
wait_until_active "$window" || fail "after Escape the window is not the active one"
size=$(geometry "$window")
[[ "$size" == 918x588+* ]] || fail "after Escape the window is $size, not 918 x 588"
echo "--full-screen opens on the whole screen with the dance running; Escape leaves it for the window"
