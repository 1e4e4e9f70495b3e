#pragma once
// One worm: its grid of cell intensities and the parameters its stroke trees grow with.

#include <cstdint>

#include "simulation/cell_grid.h"

// The most values one stroke tree lays. With "* lastVal" of 1 and more a tree need never
// die out; this bound ends it, at the same visit in every run, the walk making no further
// draw. It lies far above what trees of ordinary parameters reach (at "* lastVal" 0.9 and
// Length 5 the largest trees lay under 200,000 values), and low enough that an endless
// tree costs a few milliseconds and a generation of 64 of them well under a second.
constexpr int64_t kMaxVisitsPerTree = int64_t{1} << 20;

// The value a stroke must reach to be laid at all.
constexpr double kStrokeThreshold = 0.1;

class cWorm {
public:
    CellGrid cells;                   // height rows of width intensities, and their region
    float heading = 0.0f;             // an angle; the heading rule turns it every generation
    float rcRange = 0.0f;             // multiplier a stroke receives at each branching
    float startValue = 0.0f;          // value every stroke tree starts with
    int32_t width = 0;                // cells per row
    int32_t height = 0;               // number of rows
    int32_t startRow = 0;
    int32_t startCol = 0;
    int32_t maxLength = 0;            // steps from one branching of a stroke to the next

    // Stores the parameters, allocates the grid (contents undefined until Seed) and draws
    // the heading.
    void Init(int32_t width, int32_t height, int32_t maxLength, float rcRange);
    // Sets every cell, one draw each; the region is then empty.
    void Seed();

    int32_t CellIndex(int32_t r, int32_t c) const { return r * width + c; }
    float Cell(int32_t r, int32_t c) const { return cells.At(r, c); }
    int64_t CellCount() const { return int64_t{width} * height; }

    // Lays this generation's stroke tree from the start cell in a random diagonal
    // direction. Returns the number of values laid; the tree ends once `budget` are laid.
    int64_t Grow(int64_t budget = kMaxVisitsPerTree);
    // Visits cell (r, c) with `value` and continues the stroke (its whole subtree, depth
    // first). dr and dc are each -1, 0 or +1. Returns the number of values laid; the walk
    // ends, making no further draw, when a value would be laid beyond `budget`.
    int64_t Stroke(float value, int32_t r, int32_t c, int32_t depth, int32_t dr, int32_t dc,
                   int64_t budget = kMaxVisitsPerTree);
    // Brings a position that stepped off the grid back onto it ("Boundaries": clamp,
    // otherwise wrap).
    void AdjustCell(int32_t& r, int32_t& c) const;
    // Brings a value back into range ("Circular": wrap into 0 .. 1, otherwise clamp).
    static void Normalize(float& v);
};
