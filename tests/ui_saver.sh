#!/usr/bin/env bash
# The screensaver in a virtual X server (1280 x 800, no window manager, as under
# xscreensaver): `wormdance --root` and `--window-id ID` draw, pixel for pixel, the picture
# `wormdance-render --size` paints for the window's size (so the worms start at its centre
# and cover its width, not a 553-pixel square); XSCREENSAVER_WINDOW names the window when
# no mode is asked, and --root means it too; a window that changes size gets a picture of
# its new size, one too small for a cell (also from the start) stays black until it grows;
# the dance runs on, starts again after a tick that fails, and a dance that cannot begin
# ends the program with its message; the program ends when its window is destroyed and at
# once on SIGTERM, even amid the longest generations.
#
#   tests/ui_saver.sh WORMDANCE WORMDANCE-RENDER X-TEST-WINDOW WORK-DIR
#
# X_SERVER_OPTIONS are given to the server too: "-extension MIT-SHM" takes away the shared
# memory the pictures go through where a server offers it, leaving plain requests.
#
# Exits 77 (skipped) when a tool is missing; under CI=true that fails it.
set -euo pipefail
source "$(dirname "$0")/x_session.sh"

if [[ "${1:-}" != --inside ]]; then
    require_tools xvfb-run xauth xwininfo import convert compare
    exec xvfb-run -a -s "-screen 0 1280x800x24 ${X_SERVER_OPTIONS:-}" "$0" --inside "$@"
fi
shift
program=$1
renderer=$2
x_window=$3
work=$4
rm -rf "$work"
mkdir -p "$work"
unset XSCREENSAVER_WINDOW

pids=()
stop_all() {
    for p in "${pids[@]}"; do
        kill "$p" 2>/dev/null || true
    done
}
trap stop_all EXIT

# Waits until the window (or root) shows `expected`.
await_shot() {
    local window=$1 expected=$2 name=$3 ae=
    for _ in $(seq 1 100); do
        import -window "$window" "$work/$name.png" 2>/dev/null || true
        ae=$(differing_pixels "$work/$name.png" "$expected")
        [[ "$ae" == 0 ]] && return 0
        sleep 0.1
    done
    fail "$work/$name.png differs from $expected in $ae pixels"
}

# Starts the saver in the background with its arguments; PID is its process.
start() {
    "$program" "$@" >"$work/saver.out" 2>"$work/saver.err" &
    PID=$!
    pids+=("$PID")
}

# Waits until the process ends; sets STATUS.
await_end() {
    local pid=$1
    for _ in $(seq 1 100); do
        if ! kill -0 "$pid" 2>/dev/null; then
            STATUS=0
            wait "$pid" || STATUS=$?
            return 0
        fi
        sleep 0.05
    done
    fail "the screensaver did not end within 5 s"
}

# --- On the root window, at the screen's size: the renderer's picture of that size.
"$renderer" --size 1280x800 "$work/root-expected.png" || fail "wormdance-render failed"
start --root --interval 0
await_shot root "$work/root-expected.png" root
kill -TERM "$PID"
await_end "$PID"
((STATUS == 143)) || fail "SIGTERM ended the screensaver with status $STATUS, not by the signal"

# Endless trees on 1280 x 800: the worms cover the screen's width.
"$renderer" --size 1280x800 --last-val 1 --worms 2 --pixel-size 2 --white "$work/endless-expected.png" \
    || fail "wormdance-render failed"
start --root --interval 0 --last-val 1 --worms 2 --pixel-size 2 --white
await_shot root "$work/endless-expected.png" endless
for x in 0 1270; do
    colours=$(convert "$work/endless.png" -crop 10x800+$x+0 +repage -unique-colors -format "%w" info:)
    ((colours > 1)) || fail "the endless trees leave the column at x = $x black"
done
kill -TERM "$PID"
await_end "$PID"

# Pixel size 3 leaves strips of 2 pixels along the right and bottom edges that no cell
# covers: black, not the white a window's picture starts with.
start --root --interval 0 --pixel-size 3
centre=
for _ in $(seq 1 100); do
    import -window root "$work/strips.png"
    centre=$(convert "$work/strips.png" -crop 1x1+640+400 +repage -format "%[pixel:p{0,0}]" info:)
    [[ "$centre" == "srgb(178,255,102)" ]] && break
    sleep 0.1
done
[[ "$centre" == "srgb(178,255,102)" ]] || fail "the dance at Pixel size 3 never showed its start cell: $centre"
for crop in 2x800+1278+0 1280x2+0+798; do
    colours=$(convert "$work/strips.png" -crop "$crop" +repage -unique-colors -format "%w %[pixel:p{0,0}]" info:)
    [[ "$colours" == "1 srgb(0,0,0)" ]] || fail "the uncovered strip $crop of $work/strips.png is $colours, not black"
done
kill -TERM "$PID"
await_end "$PID"

# A seed of its own: the renderer's picture with that seed.
"$renderer" --size 1280x800 --seed 7 --worms 3 "$work/seed-expected.png" || fail "wormdance-render failed"
start --root --interval 0 --seed 7 --worms 3
await_shot root "$work/seed-expected.png" seed
kill -TERM "$PID"
await_end "$PID"

# --- In a window of its own, named by its id (decimal or hex) or by XSCREENSAVER_WINDOW.
coproc WINDOW { "$x_window" 640 400; }
pids+=("$WINDOW_PID")
read -r -u "${WINDOW[0]}" id
command_window() {
    echo "$1" >&"${WINDOW[1]}"
    read -r -u "${WINDOW[0]}" _
}
"$renderer" --size 640x400 "$work/window-expected.png" || fail "wormdance-render failed"
for how in decimal hex saver-window saver-root; do
    case $how in
        decimal) start --window-id "$id" --interval 0 ;;
        hex) start --window-id "$(printf '0x%x' "$id")" --interval 0 ;;
        saver-window) XSCREENSAVER_WINDOW=$(printf '0x%x' "$id") start --interval 0 ;;
        saver-root) XSCREENSAVER_WINDOW=$(printf '0x%x' "$id") start --root --interval 0 ;;
    esac
    await_shot "$id" "$work/window-expected.png" "window-$how"
    kill -TERM "$PID"
    await_end "$PID"
done

# A window laid over it and taken away again: the uncovered picture is drawn again.
start --window-id "$id" --interval 0
await_shot "$id" "$work/window-expected.png" before-cover
# The cover maps itself, says so and ends at once. Not a second coprocess: bash keeps
# track of one, and the end of another may close the window's pipes under it.
"$x_window" 640 400 <<<quit >/dev/null || fail "the covering window could not be made"
await_shot "$id" "$work/window-expected.png" uncovered
kill -TERM "$PID"
await_end "$PID"

# A window that changes size gets a new picture of its size: the first generation's start
# cell (pale green, 1.0) at its new centre, cell (30, 50) at Pixel size 5.
start --window-id "$id" --interval 0
await_shot "$id" "$work/window-expected.png" before-resize
# Waits for the start cell at the centre of the window (or of WINDOW), now 300 x 500; the
# shot in FILE.
await_start_cell_at_centre() {   # FILE WHEN [WINDOW]
    local centre=
    for _ in $(seq 1 100); do
        import -window "${3:-$id}" "$1"
        centre=$(convert "$1" -crop 5x5+150+250 +repage -unique-colors -format "%w %[pixel:p{0,0}]" info:)
        [[ "$centre" == "1 srgb(178,255,102)" ]] && return 0
        sleep 0.1
    done
    fail "$2 the centre of $1 is $centre"
}
command_window "resize 300 500"
await_start_cell_at_centre "$work/resized.png" "after the resize"

# A window shrunk below one cell holds no dance: it turns black and the screensaver waits,
# and the dance comes back, new, when the window grows again.
command_window "resize 3 2"
shrunk=
for _ in $(seq 1 100); do
    import -window "$id" "$work/shrunk.png"
    # Black is the brightest it holds.
    shrunk=$(convert "$work/shrunk.png" -format "%[max]" info:)
    [[ "$shrunk" == 0 ]] && break
    sleep 0.1
done
[[ "$shrunk" == 0 ]] || fail "the window shrunk to 3 x 2 is not black ($(cat "$work/saver.err"))"
command_window "resize 300 500"
await_start_cell_at_centre "$work/regrown.png" "after growing again"

# The window destroyed: the screensaver ends by itself.
command_window "destroy"
await_end "$PID"
((STATUS == 0)) || fail "the screensaver ended with status $STATUS when its window went away"
[[ ! -s "$work/saver.err" ]] || fail "the screensaver complained: $(cat "$work/saver.err")"
echo quit >&"${WINDOW[1]}"
wait "$WINDOW_PID" || true

# Waits until the window (or root) shows nothing but black, the screensaver living on.
await_black() {   # WINDOW NAME
    local brightest=
    for _ in $(seq 1 100); do
        kill -0 "$PID" 2>/dev/null || { await_end "$PID"; fail "$2: the screensaver ended with status $STATUS: $(cat "$work/saver.err")"; }
        import -window "$1" "$work/$2.png"
        brightest=$(convert "$work/$2.png" -format "%[max]" info:)
        [[ "$brightest" == 0 ]] && return 0
        sleep 0.1
    done
    fail "$2: the window is not black"
}

# A window smaller than one cell from the start (4 x 4 at Pixel size 5, 150 x 100 at
# Pixel size 200) stays black too, the screensaver waiting, and its dance begins when the
# window grows; a dance that cannot begin for anything but the size (Length 0) ends the
# program with its message then, as it would have at the start.
for case in "4 4|" "150 100|--pixel-size 200" "4 4|--length 0"; do
    IFS='|' read -r size arguments <<<"$case"
    # shellcheck disable=SC2086 # the size is two words
    coproc SMALL { "$x_window" $size; }
    pids+=("$SMALL_PID")
    read -r -u "${SMALL[0]}" small
    # shellcheck disable=SC2086
    start --window-id "$small" --interval 0 $arguments
    sleep 0.5
    await_black "$small" "small-${size/ /x}"
    echo "resize 300 500" >&"${SMALL[1]}"
    read -r -u "${SMALL[0]}" _
    if [[ $arguments == "--length 0" ]]; then
        await_end "$PID"
        ((STATUS == 1)) || fail "Length 0 in a grown window ended with status $STATUS, not 1"
        grep -qF "wormdance: Division by zero." "$work/saver.err" || fail "Length 0 said '$(cat "$work/saver.err")'"
    else
        await_start_cell_at_centre "$work/small-grown.png" "a window of $size ($arguments) grown," "$small"
        kill -TERM "$PID"
        await_end "$PID"
        [[ ! -s "$work/saver.err" ]] || fail "the screensaver complained: $(cat "$work/saver.err")"
    fi
    echo quit >&"${SMALL[1]}"
    wait "$SMALL_PID" || true
done
# The root window, 1280 x 800, smaller than a cell of 900 pixels: black until the end.
start --root --pixel-size 900
sleep 0.5
await_black root root-small
kill -TERM "$PID"
await_end "$PID"
((STATUS == 143)) || fail "SIGTERM ended the waiting screensaver with status $STATUS"

# --- The dance goes on: a Fade factor of 0.5 doubles the cells until they overflow, and
# the dance starts again, over and over; the screen keeps changing.
start --root --fade 0.5 --interval 1 --pixel-size 10
sleep 3
kill -0 "$PID" 2>/dev/null || fail "the screensaver ended when its dance overflowed: $(cat "$work/saver.err")"
import -window root "$work/overflow-1.png"
sleep 0.5
import -window root "$work/overflow-2.png"
[[ $(differing_pixels "$work/overflow-1.png" "$work/overflow-2.png") != 0 ]] \
    || fail "the screen stands still after the dance overflowed"
kill -TERM "$PID"
await_end "$PID"

# SIGTERM amid the longest generations (endless trees on every cell) ends it at once.
start --root --last-val 1 --pixel-size 1 --worms 4 --interval 1
sleep 2
kill -TERM "$PID"
await_end "$PID"
((STATUS == 143)) || fail "SIGTERM amid endless trees ended the screensaver with status $STATUS"

# --- A dance that cannot begin ends it with its message; options it cannot take with 2.
for case in "--fade abc|1|wormdance: 'abc' is not a valid floating point value." \
            "--length 0|1|wormdance: Division by zero." \
            "--pixel-size -3|1|wormdance: Pixel size must be from 1 to 800, not -3." \
            "--window-id 12z|2|--window-id takes" \
            "--seed -1|2|--seed takes" \
            "--window-id 1234567|1|there is no window 0x12d687"; do
    IFS='|' read -r arguments want message <<<"$case"
    # shellcheck disable=SC2086
    start --root $arguments
    await_end "$PID"
    ((STATUS == want)) || fail "'$arguments' ended with status $STATUS, not $want"
    grep -qF -- "$message" "$work/saver.err" || fail "'$arguments' said '$(cat "$work/saver.err")', not '$message'"
done
echo "the screensaver draws the renderer's pictures at the window's size, goes on, and ends as it should"
