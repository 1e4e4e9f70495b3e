#pragma once
// Laying the trees the dance's tree table holds from their records, with the same cells,
// region and random state as their walks (cWorm::Grow, defined beside them, looks a tree
// up before it walks one).

#include <cstdint>

#include "simulation/growth_pass.h"
#include "simulation/tree_table.h"
#include "simulation/worm.h"
#include "stroke_walk.h"

// Lays a tree from its record (replayable) into the worm: what the walk of that tree
// writes, the region widened as before the walk. Draws nothing; cannot fail.
void LayRecord(cWorm& worm, const TreeRecord& record, StrokeOptions options, int64_t limit);

class GrowthBudget;

// Lays the trees of worms[0 .. count - 1], as many of them as follow one another in the
// table with their visits, side by side on the threads of `pool`: each worm's grid is its
// own, and each tree's start state and limit come from the table's records of the trees
// before it, so every tree gets the draws and values it gets in index order. Leaves the
// random state and `budget` as after those trees; returns how many were laid (0 when the
// first is not held). Cannot fail.
int32_t LayHeldTrees(cWorm* worms, int32_t count, TreeTable& table, GrowthBudget& budget, StrokeOptions options,
                     RandomSource& random, RowPool& pool);
