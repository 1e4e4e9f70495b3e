#include "simulation/worm.h"

#include <algorithm>

#include "platform/arith.h"
#include "simulation/random_source.h"

namespace {

// Every cell starts at (draw mod 100) * amplitude * 0.01; with no amplitude that is 0.0
// whatever the draw, so the draws can be skipped in one jump.
constexpr double kSeedAmplitude = 0.0;

constexpr double kTwoPi = 6.283185307179586;

} // namespace

void cWorm::Init(RandomSource& random, int32_t width, int32_t height, int32_t maxLength_, float rcRange_,
                 GridPages* shared)
{
    maxLength = maxLength_;
    rcRange = rcRange_;
    startRow = IntDiv(height, 2);
    startCol = IntDiv(width, 2);
    cells.Allocate(height, width, shared);
    const int n = random.NextRandom();
    heading = static_cast<float>(static_cast<double>(n % 10) * kTwoPi * 0.1);
    startValue = 1.0f;
}

void cWorm::Seed(RandomSource& random)
{
    const int64_t count = CellCount();
    if constexpr (kSeedAmplitude == 0.0) {
        cells.Clear();
        // Uses up one draw per cell, as the loop below would, so later draws stay the same.
        random.SkipRandom(static_cast<uint64_t>(count));
    } else {
        for (int64_t i = 0; i < count; ++i)
            cells.Set(i, static_cast<float>(static_cast<double>(random.NextRandom() % 100) * kSeedAmplitude * 0.01));
    }
}
