#pragma once
// Growing a worm's tree through the dance's tree table: a tree the table holds is laid
// from its record, with the same cells, region and random state as its walk; any other is
// walked and taken into the table.

#include <cstdint>

#include "simulation/tree_table.h"
#include "simulation/worm.h"
#include "stroke_walk.h"

TreeParams TreeParamsOf(const cWorm& worm, StrokeOptions options);

// The live options as a tree reads them.
StrokeOptions TreeOptions();

// What cWorm::Grow(limit) does, with the same cells, draws and result.
int64_t GrowWithTable(cWorm& worm, TreeTable& table, int64_t limit, StrokeOptions options);

// Lays a tree from its record (replayable) into the worm: what the walk of that tree
// writes, the region widened as before the walk. Draws nothing; cannot fail.
void LayRecord(cWorm& worm, const TreeRecord& record, StrokeOptions options, int64_t limit);
