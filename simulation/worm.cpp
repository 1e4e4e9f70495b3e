#include "simulation/worm.h"

#include <algorithm>

#include "platform/arith.h"
#include "simulation/live_options.h"
#include "simulation/random_source.h"
#include "stroke_rules.h"

namespace {

// Every cell starts at (draw mod 100) * amplitude * 0.01; with no amplitude that is 0.0
// whatever the draw, so the draws can be skipped in one jump.
constexpr double kSeedAmplitude = 0.0;

constexpr double kTwoPi = 6.283185307179586;

} // namespace

void cWorm::Init(int32_t width_, int32_t height_, int32_t maxLength_, float rcRange_)
{
    width = width_;
    height = height_;
    maxLength = maxLength_;
    rcRange = rcRange_;
    startRow = IntDiv(height, 2);
    startCol = IntDiv(width, 2);
    cells.Allocate(height, width);
    const int n = NextRandom();
    heading = static_cast<float>(static_cast<double>(n % 10) * kTwoPi * 0.1);
    startValue = 1.0f;
}

void cWorm::Seed()
{
    const int64_t count = CellCount();
    if constexpr (kSeedAmplitude == 0.0) {
        cells.Clear();
        SkipRandom(static_cast<uint64_t>(count));
    } else {
        for (int64_t i = 0; i < count; ++i)
            cells.Set(i, static_cast<float>(static_cast<double>(NextRandom() % 100) * kSeedAmplitude * 0.01));
    }
}

void cWorm::AdjustCell(int32_t& r, int32_t& c) const
{
    if (CurrentOptions().Boundaries()) {
        r = PositionOnGrid<true>(r, height);
        c = PositionOnGrid<true>(c, width);
    } else {
        r = PositionOnGrid<false>(r, height);
        c = PositionOnGrid<false>(c, width);
    }
}

void cWorm::Normalize(float& v)
{
    v = CurrentOptions().Circular() ? NormalizedValue<true>(v) : NormalizedValue<false>(v);
}

int64_t cWorm::Grow(int64_t limit)
{
    const int p = NextRandom();
    const int q = NextRandom();
    const int32_t dr = 2 * (p % 2) - 1;
    const int32_t dc = 2 * (q % 2) - 1;
    return Stroke(startValue, startRow, startCol, maxLength, dr, dc, limit);
}
