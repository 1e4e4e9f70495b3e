#pragma once
// The walk that lays one stroke tree: every stroke call of the tree, depth first, without
// recursion, with exactly the cells, values and draws of the calls it stands for.

#include <cstdint>

#include "simulation/growth_pass.h"

// What the walk writes into and the worm's parameters it grows with.
struct StrokeGrid {
    float* cells;        // width * height values, row-major
    int32_t width;
    int32_t height;
    int32_t maxLength;
    float rcRange;
};

// The options a tree grows with.
struct StrokeOptions {
    bool boundaries;
    bool circular;
};

// The first stroke call of the walk.
struct StrokeCall {
    float value;
    int32_t r;
    int32_t c;
    int32_t depth;
    int32_t dr;          // -1, 0 or +1
    int32_t dc;          // -1, 0 or +1
};

class TreeRecorder;

// What a walk did: the values it laid and the draws it made.
struct WalkOutcome {
    int64_t laid;
    uint64_t draws;
};

// Lays the stroke `start` and its whole subtree, handing every value laid to `recorder`
// when one is given. The walk ends, making no further draw, where a value would be laid
// beyond `limit`. The random source is left after every draw made, also when the walk ends
// in an error (memory exhausted, or the division by zero of a Length of 0). `frames` is the
// walk's stack, emptied first and kept for the next tree.
WalkOutcome WalkStroke(const StrokeGrid& grid, const StrokeCall& start, StrokeOptions options, int64_t limit,
                       RandomSource& random, StrokeFrames& frames, TreeRecorder* recorder = nullptr);
