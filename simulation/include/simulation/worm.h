#pragma once
// One worm: its grid of cell intensities and the parameters its stroke trees grow with.

#include <cstdint>

#include "simulation/cell_grid.h"
#include "simulation/growth_pass.h"

class TreeTable;   // simulation/tree_table.h

class cWorm {
public:
    CellGrid cells;                   // height() rows of width() intensities, and their region
    float heading = 0.0f;             // an angle; the heading rule turns it every generation
    float rcRange = 0.0f;             // multiplier a stroke receives at each branching
    float startValue = 0.0f;          // value every stroke tree starts with
    int32_t startRow = 0;
    int32_t startCol = 0;
    int32_t maxLength = 0;            // steps from one branching of a stroke to the next

    // Stores the parameters, allocates the grid (every cell +0.0, the region empty; a small
    // one from `shared`, see CellGrid::Allocate) and draws the heading.
    void Init(RandomSource& random, int32_t width, int32_t height, int32_t maxLength, float rcRange,
              GridPages* shared = nullptr);
    // Sets every cell, one draw each; the region is then empty.
    void Seed(RandomSource& random);

    // The grid's size, which the grid keeps.
    int32_t width() const { return cells.Cols(); }    // cells per row
    int32_t height() const { return cells.Rows(); }   // number of rows

    int32_t CellIndex(int32_t r, int32_t c) const { return r * width() + c; }
    float Cell(int32_t r, int32_t c) const { return cells.At(r, c); }
    int64_t CellCount() const { return int64_t{width()} * height(); }

    // Lays this generation's stroke tree from the start cell in a random diagonal
    // direction. Returns the number of values laid; the tree is cut where a value would be
    // laid beyond `limit` (GrowthBudget gives each tree of a generation its limit). A tree
    // `table` holds is laid from its record, with the cells, region and draws of its walk;
    // any other is walked and taken into the table as its room allows.
    int64_t Grow(const GrowthPass& pass, TreeTable& table, int64_t limit);
    // Visits cell (r, c) with `value` and continues the stroke (its whole subtree, depth
    // first). dr and dc are each -1, 0 or +1. Returns the number of values laid; the walk
    // ends, making no further draw, where a value would be laid beyond `limit`.
    // The tree reads "Boundaries" and "Circular" once, at its start.
    int64_t Stroke(const GrowthPass& pass, float value, int32_t r, int32_t c, int32_t depth, int32_t dr, int32_t dc,
                   int64_t limit);
};
