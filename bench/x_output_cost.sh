#!/usr/bin/env bash
# What a tick costs the screensaver and the full screen on a 3840 x 2160 screen under Xvfb:
# the CPU time of the program and of the X server over a stretch of the default dance
# (Interval 50), read from /proc/PID/stat of both, and the ticks a second the screensaver
# keeps (its event loop's timed waits, counted by strace in a second stretch of the same
# length, so the count costs the first nothing). The full screen's ticks are the window's timer's,
# taken as asked (20 a second; `wd_bench_window` measures how near it comes).
#
#   bench/x_output_cost.sh WORMDANCE [SECONDS]
#
# X_SERVER_OPTIONS go to the server ("-extension MIT-SHM": plain puts); CORES (default
# 0,1) pins the program and the server. Prints one line per front end.
set -euo pipefail
program=$1
seconds=${2:-20}
cores=${CORES:-0,1}
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do
        kill "$p" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# CPU time of a process so far, in clock ticks (user + system).
cpu() {
    awk '{sub(/^.*\) /, ""); print $12 + $13}' "/proc/$1/stat"
}

# shellcheck disable=SC2086 # the options are words
taskset -c "$cores" Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp ${X_SERVER_OPTIONS:-} \
    3>"$work/display" 2>"$work/xvfb.log" &
server=$!
pids+=("$server")
for _ in $(seq 1 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.05
done
[[ -s "$work/display" ]] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
hz=$(getconf CLK_TCK)

# Runs the program with its arguments for the stretch; prints the CPU milliseconds of the
# program and of the server in it, and the program's pid in PID.
measure() {
    taskset -c "$cores" "$program" "$@" >"$work/program.log" 2>&1 &
    PID=$!
    pids+=("$PID")
    sleep 3   # started, the first generations grown
    local p0 x0 p1 x1
    p0=$(cpu "$PID") x0=$(cpu "$server")
    sleep "$seconds"
    p1=$(cpu "$PID") x1=$(cpu "$server")
    PROGRAM_MS=$(( (p1 - p0) * 1000 / hz ))
    SERVER_MS=$(( (x1 - x0) * 1000 / hz ))
}

measure --root
# The event loop waits for its next deadline with a timeout; XCB's own waits (for a reply,
# for room to write) have none.
timeout -s INT "$seconds" strace -qq -e trace=poll -o "$work/strace.log" -p "$PID" || true
polls=$(grep -cE '\], 1, [1-9][0-9]*\)' "$work/strace.log" || true)
kill "$PID"
ticks=$(awk -v n="${polls:-0}" -v s="$seconds" 'BEGIN {printf "%.1f", n / s}')
awk -v p="$PROGRAM_MS" -v x="$SERVER_MS" -v s="$seconds" -v t="$ticks" 'BEGIN {
    n = t * s; if (n == 0) n = 20 * s
    printf "screensaver (--root): %s ticks/s; per tick %.2f ms in the program, %.2f ms in the X server\n", t, p / n, x / n
}'

QT_QPA_PLATFORM=xcb measure --full-screen
kill "$PID"
awk -v p="$PROGRAM_MS" -v x="$SERVER_MS" -v s="$seconds" 'BEGIN {
    n = 20 * s
    printf "full screen (--full-screen): per tick %.2f ms in the program, %.2f ms in the X server\n", p / n, x / n
}'
