#include "simulation/worm.h"

#include "simulation/stroke_reach.h"
#include "stroke_walk.h"

int64_t cWorm::Stroke(const GrowthPass& pass, float value, int32_t r, int32_t c, int32_t depth, int32_t dr,
                      int32_t dc, int64_t limit)
{
    const StrokeOptions options{pass.options.boundaries, pass.options.circular};
    // The region takes in the tree's whole reach first, so the walk writes inside it.
    cells.Widen(StrokeReach(*this, value, r, c, depth, limit, options.boundaries, options.circular));
    return WalkStroke({cells.WritableInRegion(), width(), height(), maxLength, rcRange}, {value, r, c, depth, dr, dc},
                      options, limit, pass.random, pass.frames)
        .laid;
}
