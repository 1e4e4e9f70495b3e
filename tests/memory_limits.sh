#!/usr/bin/env bash
# Memory refusals come before any crash, hang or kill. Runs wormdance-render at every worm
# count from 150 to 260 at Pixel size 1 under `ulimit -v 300000`, from 100 to 260 with
# --frames and with --animation (three ticks, so that frames are in flight together, on as
# few encoding threads as the budget leaves room for before a refusal): each
# run must exit 0 with its pictures, or 1 with the refusal "Not enough memory ..." before
# anything is written; never "Out of memory." part-way, a signal or a hang. With the
# window given (and a virtual X server to hand), its first Lines under `ulimit -v 1000000`
# must show a box at 800 worms and the picture at 400, and the program must live on; near
# the budget's edge under 1,000,000 and 600,000 KiB, Save, Copy, the context menu, resizing
# and closing must work or show a box, never abort or hang.
#
#   tests/memory_limits.sh WORMDANCE-RENDER WORK-DIR [WORMDANCE]
#   tests/memory_limits.sh --cgroup WORMDANCE-RENDER WORK-DIR
#
# --cgroup (by hand, as root): inside a new memory cgroup of 1 GiB below the current one,
# 1,000 worms at Pixel size 1 must be refused, not killed, and 800 must be painted.
# Exits 77 (skipped) where the limit cannot be set: sanitizer builds map terabytes of
# shadow memory, and not every system lets a cgroup be made.
set -euo pipefail

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# Runs the renderer in a shell of its own; prints "STATUS" and leaves its error text in
# $work/err-NAME.txt.
render() {   # NAME LIMIT-KB RENDER-ARGUMENTS...
    local name=$1 limit=$2
    shift 2
    local status=0
    bash -c 'ulimit -v "$1"; shift; exec timeout -k 5 15 "$@"' limit "$limit" "$renderer" "$@" \
        >/dev/null 2>"$work/err-$name.txt" || status=$?
    echo "$status"
}

# Checks one run's outcome; prints "painted" or "refused". A timeout (status 124) or a
# signal fails.
judge() {   # NAME STATUS OUTPUT
    local name=$1 status=$2 output=$3 message
    message=$(tail -n 1 "$work/err-$name.txt")
    case $status in
    0)
        [[ -s "$output" ]] || fail "$name: exit 0 without a picture"
        echo painted
        ;;
    1)
        [[ "$message" == *. ]] || fail "$name: exit 1 without a message ending in a full stop: '$message'"
        [[ ! -e "$output" ]] || fail "$name: exit 1 left a picture behind"
        echo refused
        ;;
    *)
        fail "$name: exit status $status (${message:-no message}); a signal is $((status - 128))"
        ;;
    esac
}

cgroup_check() {
    [[ $(id -u) == 0 ]] || { echo "SKIPPED: making a cgroup needs root."; exit 77; }
    local line path parent cgroup limit_file
    if line=$(grep -E '^[0-9]+:([^:]*,)?memory(,[^:]*)?:' /proc/self/cgroup); then
        path=${line#*:*:}
        parent=/sys/fs/cgroup/memory$path
        limit_file=memory.limit_in_bytes
    else
        path=$(sed -n 's/^0:://p' /proc/self/cgroup)
        parent=/sys/fs/cgroup$path
        limit_file=memory.max
    fi
    cgroup="$parent/wormdance-memory-$$"
    mkdir "$cgroup" 2>/dev/null || { echo "SKIPPED: cannot make a cgroup below $parent."; exit 77; }
    # shellcheck disable=SC2064 # the folder is known now; the trap runs outside this function
    trap "rmdir $(printf %q "$cgroup") 2>/dev/null || true" EXIT
    echo $((1 << 30)) >"$cgroup/$limit_file"
    local worms status outcome
    for worms in 1000 800; do
        rm -f "$work/cgroup-$worms.png"
        status=0
        bash -c 'echo $$ >"$1/cgroup.procs"; shift; exec timeout -k 5 120 "$@"' cgroup "$cgroup" \
            "$renderer" --pixel-size 1 --worms "$worms" "$work/cgroup-$worms.png" \
            >/dev/null 2>"$work/err-cgroup-$worms.txt" || status=$?
        outcome=$(judge "cgroup-$worms" "$status" "$work/cgroup-$worms.png")
        echo "1 GiB cgroup, $worms worms: $outcome ($(tail -n 1 "$work/err-cgroup-$worms.txt"))"
        case $worms/$outcome in
        1000/refused | 800/painted) ;;
        *) fail "$worms worms in a 1 GiB cgroup were $outcome" ;;
        esac
    done
    echo "PASSED"
}

# Starts the window under a limit, sets N worms and Pixel size, checks "1 run" and clicks
# Lines; prints "box" or "picture" once the program has answered, failing if it died.
window_lines() {   # LIMIT-KB WORMS
    # shellcheck disable=SC2034 # getwindowgeometry sets all six; X and Y are used
    local limit=$1 worms=$2 pid window X Y WINDOW WIDTH HEIGHT SCREEN
    QT_QPA_PLATFORM=xcb bash -c 'ulimit -v "$1"; exec "$2"' window "$limit" "$program" \
        >"$work/window-$worms.txt" 2>&1 &
    pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1) \
        || fail "no window named Form1 appeared under ulimit -v $limit"
    # The client area's place on the screen, framed by a window manager or not.
    local info
    info=$(xwininfo -id "$window")
    X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    click() { xdotool mousemove --sync $((X + $1)) $((Y + $2)) click "${3:-1}"; }
    click 860 106   # Pixel size
    xdotool key --clearmodifiers ctrl+a type 1
    click 860 274   # N worms
    xdotool key --clearmodifiers ctrl+a type "$worms"
    click 840 400   # 1 run
    click 869 556   # Lines
    local answer=
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid" || true; fail "the window died at $worms worms: $(cat "$work/window-$worms.txt")"; }
        if xdotool search --onlyvisible --name '^wormdance$' >/dev/null 2>&1; then
            answer=box
            break
        fi
        # The picture's middle turns from the background to the dance's black.
        import -window root "$work/window-$worms.png"
        if [[ $(convert "$work/window-$worms.png" -format "%[pixel:p{$((X + 16 + 10)),$((Y + 16 + 10))}]" info:) == "srgb(0,0,0)" ]]; then
            answer=picture
            break
        fi
        sleep 0.2
    done
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "the window died after Lines at $worms worms"
    if [[ $answer == picture ]] && xdotool search --onlyvisible --name '^wormdance$' >/dev/null 2>&1; then
        answer="picture and a box"
    fi
    [[ -n "$answer" ]] || fail "no box and no picture after Lines at $worms worms"
    [[ -z "$actions" ]] || window_actions "$limit" "$worms"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$answer"
}

# After Lines: Save (Ctrl+S, a name typed into its dialog), Copy (Ctrl+C), the context
# menu, resizing and closing must each work or show a box; the program must live on and
# end when its window closes. Boxes are closed as they come.
window_actions() {   # LIMIT-KB WORMS
    local limit=$1 worms=$2 step
    alive() {
        sleep 1
        kill -0 "$pid" 2>/dev/null || { wait "$pid" || true; fail "the window died at '$1' ($worms worms, ulimit -v $limit): $(tail -n 3 "$work/window-$worms.txt")"; }
        local box
        for box in $(xdotool search --onlyvisible --name '^wormdance$' 2>/dev/null); do
            xdotool windowactivate --sync "$box" key --clearmodifiers Escape 2>/dev/null || true
        done
    }
    alive Lines
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    xdotool key --clearmodifiers ctrl+s
    for step in $(seq 1 50); do
        xdotool search --onlyvisible --name '^(Save picture|wormdance)$' >/dev/null 2>&1 && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    local saved="$work/saved-$limit-$worms.png"
    sleep 1
    if xdotool search --onlyvisible --name '^Save picture$' >/dev/null 2>&1; then
        xdotool key --clearmodifiers ctrl+a
        xdotool type --delay 10 "$saved"
        xdotool key --clearmodifiers Return
        sleep 2
        if [[ ! -s "$saved" ]] && ! xdotool search --onlyvisible --name '^wormdance$' >/dev/null 2>&1; then
            fail "Save wrote no picture and showed no box ($worms worms, ulimit -v $limit)"
        fi
        rm -f "$saved"
    fi
    alive Save
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    xdotool key --clearmodifiers ctrl+c
    alive Copy
    click 276 276 3
    sleep 0.5
    xdotool key --clearmodifiers Escape
    alive "the context menu"
    xdotool windowsize "$window" 700 500
    alive "a smaller window"
    xdotool windowsize "$window" 1000 700
    alive "a larger window"
    wmctrl -c Form1
    for step in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "the window did not end when closed ($worms worms, ulimit -v $limit)"
    fi
    wait "$pid" || fail "the window ended with status $? when closed ($worms worms, ulimit -v $limit)"
}

window_check() {
    local tool
    for tool in xvfb-run xauth xdotool xwininfo wmctrl openbox import convert; do
        command -v "$tool" >/dev/null && continue
        # Under CI=true scripts/install-deps --test has installed every tool.
        [[ "${CI:-}" == true ]] && fail "window: '$tool' is not installed (scripts/install-deps --test installs it)"
        echo "window: skipped, '$tool' is not installed"
        return 0
    done
    if [[ -z "${DISPLAY:-}" ]]; then
        xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --window "$renderer" "$work" "$program"
        return
    fi
    openbox >"$work/openbox.log" 2>&1 &
    local wm=$! answer
    for _ in $(seq 1 50); do
        wmctrl -m >/dev/null 2>&1 && break
        sleep 0.1
    done
    actions=
    answer=$(window_lines 1000000 800)
    echo "window, ulimit -v 1000000, 800 worms: $answer"
    [[ $answer == box ]] || fail "800 worms under ulimit -v 1000000 showed no box"
    answer=$(window_lines 1000000 400)
    echo "window, ulimit -v 1000000, 400 worms: $answer"
    [[ $answer == picture ]] || fail "400 worms under ulimit -v 1000000 showed no picture"
    # Near the budget's edge, where the window's own needs (the save dialog and its
    # threads, Qt's painting threads) must still find room.
    actions=yes
    for run in "1000000 380" "1000000 600" "1000000 680" "600000 385" "2000000 1550"; do
        read -r limit worms <<<"$run"
        answer=$(window_lines "$limit" "$worms")
        echo "window, ulimit -v $limit, $worms worms: $answer; Save, Copy, the menu, resizing and closing work"
    done
    kill "$wm" 2>/dev/null || true
}

mode=sweep
case ${1:-} in
--cgroup) mode=cgroup; shift ;;
--window) mode=window; shift ;;
esac
renderer=$1
work=$2
program=${3:-}
if [[ $mode != window ]]; then
    rm -rf "$work"
    mkdir -p "$work"
fi

# An address-space limit this far below the sanitizers' needs cannot even start them.
if ! bash -c 'ulimit -v 300000; exec "$1" --help' limit "$renderer" >/dev/null 2>&1; then
    echo "SKIPPED: $renderer cannot start under ulimit -v 300000 (a sanitizer build)."
    exit 77
fi

case $mode in
cgroup) cgroup_check; exit 0 ;;
window) window_check; exit 0 ;;
esac

export -f render judge fail
export renderer work

# Every worm count from FIRST to LAST under ulimit -v 300000, four at a time. OUTPUT names
# what a painted run must leave, with %d for the worm count; the other arguments follow the
# worm count. Every refusal must be the budget's, made before the run starts.
sweep() {   # NAME FIRST LAST OUTPUT RENDER-ARGUMENTS... (%d for the worm count)
    local name=$1 first=$2 last=$3 output=$4
    shift 4
    local painted=0 refused=0 first_refused= worms noun status outcome message
    # shellcheck disable=SC2016 # the inner shell expands them
    seq "$first" "$last" | xargs -P 4 -I{} bash -c 'worms=$1; shift; echo "$worms" "$(render "'"$name"'-$worms" 300000 --pixel-size 1 --worms "$worms" "${@//%d/$worms}")"' \
        sweep {} "$@" >"$work/sweep-$name.txt"
    while read -r worms status; do
        outcome=$(judge "$name-$worms" "$status" "${output//%d/$worms}")
        case $outcome in
        painted) painted=$((painted + 1)) ;;
        refused)
            message=$(tail -n 1 "$work/err-$name-$worms.txt")
            noun=worms
            ((worms == 1)) && noun=worm
            [[ $message == "wormdance-render: Not enough memory for $worms $noun of 553 × 553 cells." ]] \
                || fail "$name, $worms worms: refused with '$message', not the budget's refusal"
            refused=$((refused + 1))
            if [[ -z "$first_refused" ]] || ((worms < first_refused)); then first_refused=$worms; fi
            ;;
        esac
    done <"$work/sweep-$name.txt"
    echo "ulimit -v 300000, $name, $first to $last worms at Pixel size 1: $painted painted, $refused refused (from $first_refused worms)"
    ((painted > 0 && refused > 0)) || fail "$name: the sweep never crossed the budget's edge"
    rm -rf "$work"/out-"$name"-*
}

# Frames need all that a picture needs, so their edge lies below the picture's, whatever
# the number of cores (which sets how many frames are encoded at once).
sweep picture 150 260 "$work/out-picture-%d.png" "$work/out-picture-%d.png"
sweep frames 100 260 "$work/out-frames-%d/frame-00003.png" --ticks 3 --frames "$work/out-frames-%d"
sweep animation 100 260 "$work/out-animation-%d.webp" --ticks 3 --animation "$work/out-animation-%d.webp"

[[ -z "$program" ]] || window_check
echo "PASSED"
