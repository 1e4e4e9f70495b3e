#pragma once
// Where a stroke tree can lay values, worked out before it grows, so the worm's region can
// hold it in advance.

#include <cstdint>

#include "simulation/cell_box.h"
#include "simulation/worm.h"

// The box of cells that worm.Stroke(value, r, c, depth, ., ., budget) can lay values in,
// with the options "Boundaries" (clamp) and "Circular" as given. Every step moves at most
// one cell along each axis, and all children of one branching carry the same value, so
// a tree whose values die out after L living levels stays within start +- (distance to
// the first branching + (L - 1) x |Length|). Where that cannot be bounded (values that
// never die, a budget or a Length beyond the grid, a depth counter that wraps) the reach
// is what the budget allows; with wrapping at the grid's edge ("Boundaries" off) an axis
// whose reach crosses an edge is reached whole.
CellBox StrokeReach(const cWorm& worm, float value, int32_t r, int32_t c, int32_t depth, int64_t budget, bool clamp,
                    bool circular);
