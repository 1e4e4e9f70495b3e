#!/usr/bin/env bash
# The window on screens too small for it, in a virtual X server under a window manager: an
# 800 x 600 screen, and 1920 x 1080 at QT_SCALE_FACTOR=2 (960 x 540 logical pixels). The
# window, frame and title bar's buttons and all, must lie on the screen, and every control
# stay in reach: from the keyboard, Tab to "1 run", Space, Tab on to Lines and Return paint
# the picture, which shows in the part of the window in sight.
#
#   tests/ui_small_screen.sh WORMDANCE WORK-DIR
#
# Exits 77 (skipped) when a tool is missing.
set -euo pipefail
source "$(dirname "$0")/x_session.sh"

if [[ "${1:-}" != --inside ]]; then
    require_tools xvfb-run xauth xdotool xwininfo xprop wmctrl openbox import convert
    rm -rf "$2"
    mkdir -p "$2"
    xvfb-run -a -s "-screen 0 800x600x24" "$0" --inside 800x600 1 "$@"
    xvfb-run -a -s "-screen 0 1920x1080x24" "$0" --inside 1920x1080 2 "$@"
    echo "the window fits screens smaller than it, and every control stays in reach"
    exit 0
fi
shift
screen=$1
scale=$2
program=$3
work=$4/$screen
start_x_session "$work" "$scale"

"$program" >"$work/program.log" 2>&1 &
# shellcheck disable=SC2034
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1) \
    || fail "$screen: no window named Form1 appeared"
extents=$(frame_extents "$window")
[[ -n "$extents" ]] || fail "$screen: the window manager did not frame the window"
IFS=, read -r left right top bottom <<<"$extents"
IFS=x read -r screen_width screen_height <<<"$screen"
# The frame in place, around the client area, wholly on the screen (the window settles
# once its frame is known).
for _ in $(seq 1 50); do
    info=$(xwininfo -id "$window")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    width=$(sed -n 's/.*Width: *//p' <<<"$info")
    height=$(sed -n 's/.*Height: *//p' <<<"$info")
    ((x - left >= 0 && y - top >= 0 && x + width + right <= screen_width && y + height + bottom <= screen_height)) && break
    sleep 0.1
done
((x - left >= 0 && y - top >= 0 && x + width + right <= screen_width && y + height + bottom <= screen_height)) \
    || fail "$screen at scale $scale: the window, ${width} x ${height} at ($x, $y) framed by $extents, leaves the screen"

# Black is the dance's background: the share of the window it takes, in percent; before
# Lines only the captions' strokes show any.
blacks() {
    import -window root -crop "${width}x${height}+${x}+${y}" +repage "$work/$1.png"
    convert "$work/$1.png" -fill white +opaque black -format "%[fx:int(100*(1-mean))]" info:
}
before=$(blacks before)
((before < 3)) || fail "$screen: $before % of the window black before Lines"
xdotool windowactivate --sync "$window"
# Lines has the focus; eleven Tabs reach "1 run", one more comes back to Lines.
xdotool key --clearmodifiers --delay 50 Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space Tab Return
painted=
for _ in $(seq 1 50); do
    after=$(blacks after)
    if ((after > 20)); then
        painted=yes
        break
    fi
    sleep 0.2
done
[[ -n "$painted" ]] || fail "$screen at scale $scale: no picture in sight after Lines from the keyboard ($work/after.png)"
echo "$screen at scale $scale: the window, ${width} x ${height} at ($x, $y), fits; Lines from the keyboard painted"
