#!/usr/bin/env bash
# How quickly the real window answers while its dance works: in a virtual X server under
# openbox, for each dance (N worms, Pixel size, "* lastVal"), types the fields, presses
# Lines, clicks "White" while Lines builds and while the ticks run, then closes the window
# with wmctrl. Prints the seconds each took to show on the screen (xdotool's own tenth of
# a second included: compare with the first, idle-sized dance) and when the process ended.
#
#   bench/window_answers.sh WORMDANCE WD_WINDOW_LATENCY [WORMS:SIDE:LASTVAL ...]
#
# By default: the defaults, 5,000,000 worms at Pixel size 553, and 4,500 endless worms at
# Pixel size 1 (this one needs about 5.5 GB of memory). A figure, not a test: nothing here
# passes or fails on time.
set -euo pipefail

if [[ "${1:-}" != --inside ]]; then
    for tool in xvfb-run xdotool wmctrl openbox; do
        command -v "$tool" >/dev/null || { echo "'$tool' is not installed" >&2; exit 2; }
    done
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside "$@"
fi
shift
program=$1
latency=$2
shift 2
dances=("$@")
[[ ${#dances[@]} -gt 0 ]] || dances=(1:5:0.75 5000000:553:0.75 4500:1:1)

export QT_QPA_PLATFORM=xcb
openbox >/dev/null 2>&1 &
wm=$!
scratch=$(mktemp)
trap 'kill $wm 2>/dev/null || true; rm -f "$scratch"' EXIT
for _ in $(seq 1 50); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done

# Window coordinates of the designed controls: the fields, "White", Lines, and the start
# cell of every dance here (the picture's centre, 16 pixels in from the window's corner).
white=(839 448)
lines=(870 556)
centre=(292 292)

for dance in "${dances[@]}"; do
    IFS=: read -r worms side last <<<"$dance"
    echo "== $worms worms, Pixel size $side, * lastVal $last"
    "$program" >/dev/null 2>&1 &
    pid=$!
    window=
    for _ in $(seq 1 100); do
        window=$(xdotool search --name '^Form1$' 2>/dev/null | head -1) && [[ -n "$window" ]] && break
        sleep 0.1
    done
    sleep 1
    for field in "274:$worms" "106:$side" "162:$last"; do
        xdotool mousemove --window "$window" 860 "${field%%:*}" click 1 key ctrl+a type "${field#*:}"
    done
    click_white="xdotool mousemove --window $window ${white[0]} ${white[1]} click 1"
    "$latency" pixel "$window" "${centre[@]}" "xdotool mousemove --window $window ${lines[*]} click 1" \
        >"$scratch" 2>&1 &
    first=$!
    sleep 0.5
    echo "click on White while Lines works: $("$latency" pixel "$window" "${white[@]}" "$click_white") s"
    wait "$first" || true
    echo "Lines: first picture after $(cat "$scratch") s"
    sleep 3
    for i in 1 2 3 4 5; do
        echo "click on White while the ticks run: $("$latency" pixel "$window" "${white[@]}" "$click_white") s"
        sleep "0.$((RANDOM % 9 + 1))"
    done
    started=$(date +%s.%N)
    echo "close: window gone after $("$latency" gone "$window" "wmctrl -i -c $window") s"
    wait "$pid" || true
    echo "close: process ended after $(echo "$(date +%s.%N) - $started" | bc) s"
done
