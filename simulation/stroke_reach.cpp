#include "simulation/stroke_reach.h"

#include <algorithm>
#include <cmath>

#include "simulation/stroke_rules.h"

namespace {

// A stroke value brought into range, and a branching's children's value, by the walk's
// own rules.
float Normalized(float v, bool circular)
{
    return circular ? NormalizedValue<true>(v) : NormalizedValue<false>(v);
}

float Children(float v, float rcRange, bool circular)
{
    return circular ? ChildValue<true>(v, rcRange) : ChildValue<false>(v, rcRange);
}

// Cells from `start` within `reach` along an axis of `size` cells.
void Span(int32_t start, int64_t reach, int32_t size, bool clamp, int32_t& begin, int32_t& end)
{
    const int64_t lo = start - reach;
    const int64_t hi = start + reach + 1;
    if (clamp) {
        begin = static_cast<int32_t>(std::max<int64_t>(lo, 0));
        end = static_cast<int32_t>(std::min<int64_t>(hi, size));
    } else if (lo < 0 || hi > size) {
        begin = 0;   // a step across the edge comes back on the other side
        end = size;
    } else {
        begin = static_cast<int32_t>(lo);
        end = static_cast<int32_t>(hi);
    }
}

} // namespace

CellBox StrokeReach(const cWorm& worm, float value, int32_t r, int32_t c, int32_t depth, int64_t budget, bool clamp,
                    bool circular)
{
    if (!Alive(value) || budget <= 0)
        return {};
    // The farthest a visit can be from the start: no tree lays more than `budget` values,
    // and from the grid's extent on the reach covers the grid anyway.
    const int64_t limit = std::min<int64_t>(budget - 1, std::max(worm.width(), worm.height()));
    int64_t reach = 0;
    if (worm.maxLength != 0) {   // with Length 0 the first cell is laid and the walk fails
        const int64_t length = std::abs(int64_t{worm.maxLength});
        const int64_t straight = StepsToBranch(depth, worm.maxLength);   // to the first branching
        // The value at the first branching; the walk normalises a value handed in from
        // outside at its first straight step, and it may die there.
        float level = straight == 0 ? value : Normalized(value, circular);
        if (Alive(level)) {
            reach = straight;
            while (reach < limit) {
                level = Children(level, worm.rcRange, circular);
                if (!Alive(level))
                    break;
                reach += length;
            }
            // Past the counter's wrap the branchings fall elsewhere.
            if (int64_t{depth} + reach > kMaxDepth)
                reach = limit;
        }
        reach = std::min(reach, limit);
    }
    CellBox box;
    Span(r, reach, worm.height(), clamp, box.rowBegin, box.rowEnd);
    Span(c, reach, worm.width(), clamp, box.colBegin, box.colEnd);
    return box;
}
