#pragma once
// What growing stroke trees needs besides the worms: the random source every draw comes
// from, the live options each tree reads at its start, and the walk's stack of open
// branchings. The caller owns all three (a dance session, a test); the model keeps none.

#include <cstdint>
#include <vector>

#include "simulation/live_options.h"
#include "simulation/random_source.h"

// A branching of the walk whose children are not all taken yet. Every child of one
// branching gets either 0, which dies at once, or the same value: the branching's value
// times "* lastVal", normalised; so that value is worked out once.
struct StrokeFrame {
    int32_t depth;
    int32_t r;
    int32_t c;
    float childValue;
    uint8_t dir;
    uint8_t next;    // index of the next child to take
};

// Kept from one tree to the next, so that growing allocates only while a tree is larger
// than any before.
using StrokeFrames = std::vector<StrokeFrame>;

struct GrowthPass {
    RandomSource& random;
    const LiveOptions& options;
    StrokeFrames& frames;
};
