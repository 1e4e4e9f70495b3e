#include "simulation/worm.h"

#include "simulation/stroke_reach.h"
#include "stroke_walk.h"

int64_t cWorm::Stroke(const GrowthPass& pass, float value, int32_t r, int32_t c, int32_t depth, int32_t dr,
                      int32_t dc, int64_t limit)
{
    // Nothing else runs on the thread while a tree grows, so the options read here are
    // the ones every step of the tree would read.
    const StrokeOptions options{pass.options.Boundaries(), pass.options.Circular()};
    // The region takes in the tree's whole reach first, so the walk writes inside it.
    cells.Widen(StrokeReach(*this, value, r, c, depth, limit, options.boundaries, options.circular));
    return WalkStroke({cells.WritableInRegion(), width(), height(), maxLength, rcRange}, {value, r, c, depth, dr, dc},
                      options, limit, pass.random, pass.frames)
        .laid;
}
