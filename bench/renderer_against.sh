#!/usr/bin/env bash
# The renderer of this tree against the renderer of another commit, on the same runs:
#   bench/renderer_against.sh COMMIT
# Builds both renderers (Release, in temporary folders outside the source tree; COMMIT in a
# temporary git worktree, removed afterwards), then times each run start to exit on the
# benchmark's cores, the two renderers taking turns, RUNS times each, prints the medians
# side by side, and checks that both wrote the same pixels (bench/same_pixels.cpp): the
# picture, every frame, every frame of the animation. Exits 1 when any picture differs.
# Environment: CORES (default 0,1) for the runs, BUILD_CORES (default 0-7) and JOBS
# (default 6) for the builds, RUNS (default 7).
set -euo pipefail
if (($# != 1)); then
    echo "usage: $0 COMMIT" >&2
    exit 2
fi
cores=${CORES:-0,1}
build_cores=${BUILD_CORES:-0-7}
jobs=${JOBS:-6}
runs=${RUNS:-7}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$source_dir" rev-parse --verify "$1^{commit}")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wd-renderer-against-XXXXXX")
cleanup() {
    git -C "$source_dir" worktree remove --force "$scratch/source" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# build SOURCE FOLDER BENCH TARGETS...: a Release build of the targets, without the window
# and the tests, with the benchmarks' tools when BENCH is ON.
build() {
    local source=$1 folder=$2 bench=$3
    shift 3
    cmake -S "$source" -B "$folder" -DCMAKE_BUILD_TYPE=Release -DWORMDANCE_GUI=OFF -DWORMDANCE_TESTS=OFF \
          -DWORMDANCE_BENCH="$bench" --no-warn-unused-cli >/dev/null
    taskset -c "$build_cores" cmake --build "$folder" -j"$jobs" --target "$@" >/dev/null
}

echo "renderer_against: building ${commit:0:12} and this tree" >&2
git -C "$source_dir" worktree add --detach "$scratch/source" "$commit" >/dev/null 2>&1
build "$scratch/source" "$scratch/build-before" OFF wormdance-render
build "$source_dir" "$scratch/build-after" ON wormdance-render wd_same_pixels
before=$scratch/build-before/tools/wormdance-render
after=$scratch/build-after/tools/wormdance-render
same_pixels=$scratch/build-after/bench/wd_same_pixels

# The runs: a name, then the arguments, where OUT stands for the run's output folder.
cases=(
    "help|--help"
    "picture, Pixel size 1, 16 worms, 200 ticks|--pixel-size 1 --worms 16 --ticks 200 OUT/out.png"
    "frames, 100 ticks|--frames OUT/frames --ticks 100"
    "animation, 100 ticks|--animation OUT/a.webp --ticks 100"
    "picture, 100 ticks|--ticks 100 OUT/out.png"
)

# Every child runs on the benchmark's cores from here on.
taskset -cp "$cores" $$ >/dev/null

# run RENDERER OUTPUT ARGUMENTS...: the milliseconds from start to exit.
run() {
    local renderer=$1 output=$2
    shift 2
    rm -rf "$output"
    mkdir -p "$output"
    local start=$EPOCHREALTIME
    "$renderer" "${@//OUT/$output}" >/dev/null
    local end=$EPOCHREALTIME
    local microseconds=$((10#${end/./} - 10#${start/./}))
    printf '%d.%03d\n' $((microseconds / 1000)) $((microseconds % 1000))
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { printf "%.1f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

status=0
compared=0
printf '%-45s %12s %12s\n' "run (ms, median of $runs, cores $cores)" "${commit:0:12}" "this tree"
for entry in "${cases[@]}"; do
    name=${entry%%|*}
    read -r -a arguments <<<"${entry#*|}"
    times_before=()
    times_after=()
    for ((k = 0; k < runs; ++k)); do
        times_before+=("$(run "$before" "$scratch/out-before" "${arguments[@]}")")
        times_after+=("$(run "$after" "$scratch/out-after" "${arguments[@]}")")
    done
    printf '%-45s %12s %12s\n' "$name" "$(printf '%s\n' "${times_before[@]}" | median)" \
           "$(printf '%s\n' "${times_after[@]}" | median)"
    # The pictures of the last runs, pixel for pixel.
    while IFS= read -r -d '' picture; do
        relative=${picture#"$scratch/out-before/"}
        compared=$((compared + 1))
        if [[ ! -e "$scratch/out-after/$relative" ]]; then
            echo "  $relative: written by ${commit:0:12} only" >&2
            status=1
        elif ! differences=$("$same_pixels" "$picture" "$scratch/out-after/$relative"); then
            echo "  $relative: the pixels differ: $differences" >&2
            status=1
        fi
    done < <(find "$scratch/out-before" -type f \( -name '*.png' -o -name '*.webp' \) -print0)
    files_before=$(find "$scratch/out-before" -type f | wc -l)
    files_after=$(find "$scratch/out-after" -type f | wc -l)
    if ((files_before != files_after)); then
        echo "  $files_before files against $files_after" >&2
        status=1
    fi
done
if ((status == 0)); then
    echo "renderer_against: both renderers wrote the same pixels ($compared pictures and animations compared)"
fi
exit $status
