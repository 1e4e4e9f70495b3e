#!/usr/bin/env bash
# The full screen at a fractional scale, in a virtual X server (1280 x 1024) under a window
# manager: with QT_SCALE_FACTOR=1.75 the view's 731 logical pixels are 1279.25 device
# ones, so Qt paints one device column short of the screen's 1280. That column, and every
# other edge of the screen, must be black like the rest around the picture, not the
# window left behind the view.
#
#   tests/ui_full_screen_scaled.sh WORMDANCE WORK-DIR
#
# Exits 77 (skipped) when a tool is missing; under CI=true that fails it.
set -euo pipefail
source "$(dirname "$0")/x_session.sh"

if [[ "${1:-}" != --inside ]]; then
    require_tools xvfb-run xauth xdotool xwininfo wmctrl openbox import convert
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside "$@"
fi
shift
program=$1
work=$2
start_x_session "$work" 1.75

"$program" >"$work/program.log" 2>&1 &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1) \
    || fail "no window named Form1 appeared"
# The window, wider than the screen at this scale, lies behind the view's right edge.
wait_until_active "$window" 300 || fail "the window never became the active one"
xdotool key --clearmodifiers Return   # Lines, which has the focus
sleep 0.5
xdotool key --clearmodifiers F11

edges=
for _ in $(seq 1 150); do
    active=$(xdotool getactivewindow 2>/dev/null || true)
    if [[ -n "$active" && "$active" != "$window" ]]; then
        import -window root "$work/full-screen.png"
        # The brightest value of each edge: 0 when it is all black.
        edges=$(for crop in 1x1024+1279+0 1280x1+0+1023 1x1024+0+0 1280x1+0+0; do
                    convert "$work/full-screen.png" -crop "$crop" +repage -format "%[max] " info:
                done)
        [[ "$edges" == "0 0 0 0 " && $(convert "$work/full-screen.png" -format "%[max]" info:) != 0 ]] && break
    fi
    sleep 0.2
done
[[ "$edges" == "0 0 0 0 " ]] \
    || fail "at the scale 1.75 the full screen's edges (right, bottom, left, top) are not all black: $edges($work/full-screen.png)"
[[ $(convert "$work/full-screen.png" -format "%[max]" info:) != 0 ]] \
    || fail "at the scale 1.75 the full screen shows no picture ($work/full-screen.png)"
echo "at the scale 1.75 the full screen is black to its last device pixel around the picture"
