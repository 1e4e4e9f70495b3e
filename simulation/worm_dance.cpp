#include "simulation/worm_dance.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "platform/arith.h"
#include "platform/convert.h"
#include "platform/simd.h"
#include "simulation/growth_budget.h"
#include "simulation/headings.h"
#include "simulation/live_options.h"

cWormDance::cWormDance(int32_t nWorms_, PictureSize& image_, int32_t side_)
    : image(image_),
      worms(std::make_unique<cWorm[]>(static_cast<std::size_t>(nWorms_))),
      nWorms(nWorms_),
      side(side_),
      cols(IntDiv(image_.Width(), side_)),
      rows(IntDiv(image_.Height(), side_))
{
}

namespace {

// Divides every cell by f, whose magnitude is 1 or more, so no quotient can leave the
// single range.
WD_HOT_LOOP void DivideAll(float* cells, int64_t count, float f)
{
    for (int64_t i = 0; i < count; ++i)
        cells[i] = cells[i] / f;
}

// Divides the cells in order and stops at the first quotient beyond the single range,
// leaving that cell and the rest as they were. Returns that cell's index, or count.
WD_HOT_LOOP int64_t DivideUntilOverflow(float* cells, int64_t count, float f)
{
    constexpr int64_t kBlock = 256;
    float quotients[kBlock];
    for (int64_t start = 0; start < count; start += kBlock) {
        const int64_t n = count - start < kBlock ? count - start : kBlock;
        // An infinite quotient is the overflow: its exponent bits are all set.
        uint32_t overflow = 0;
        for (int64_t i = 0; i < n; ++i) {
            quotients[i] = cells[start + i] / f;
            overflow |= (std::bit_cast<uint32_t>(quotients[i]) & 0x7FFFFFFFu) + 0x00800000u;
        }
        overflow &= 0x80000000u;
        int64_t keep = n;
        if (overflow) {
            keep = 0;
            while (std::fabs(quotients[keep]) <= std::numeric_limits<float>::max())
                ++keep;
        }
        std::copy_n(quotients, keep, cells + start);
        if (keep < n)
            return start + keep;
    }
    return count;
}

} // namespace

void cWormDance::NextGeneration()
{
    NextGeneration(nWorms > 0 ? GenerationBudget(worms[0].maxLength) : 0);
}

void cWormDance::NextGeneration(int64_t budget)
{
    if (nWorms <= 0)
        return;
    // Read once: nothing can change the option while the generation runs.
    const bool wormhate = CurrentOptions().Wormhate();

    // All worms of a dance share their start cell, so every pair turns toward the same two
    // angles and each heading turns independently of the others: worm k turns k times
    // toward `forLater` before it grows, and once toward `forEarlier` for every later worm
    // that reaches its turn. The earlier worms' turns are settled at the end, also when a
    // tree fails, which keeps the rule linear in the number of worms.
    const SharedStartAngles angles = AnglesOfSharedStart(wormhate);
    int32_t turned = 0;   // worms 0 .. turned - 1 have had their turn as the later worm
    const auto settle = [&] {
        for (int32_t j = 0; j + 1 < turned; ++j)
            worms[j].heading = TurnHeadingRepeatedly(worms[j].heading, angles.forEarlier, turned - 1 - j);
    };
    GrowthBudget trees(nWorms, budget);
    try {
        for (int32_t k = 0; k < nWorms; ++k) {
            worms[k].heading = TurnHeadingRepeatedly(worms[k].heading, angles.forLater, k);
            turned = k + 1;
            trees.Spend(worms[k].Grow(trees.NextTreeLimit()));
        }
    } catch (...) {
        settle();
        throw;
    }
    settle();
}

void cWormDance::Fade()
{
    const float f = StoreSingle(StrToFloat(CurrentOptions().FadeFactorText()));
    if (f == 0.0f)
        return;
    // Dividing by a factor of magnitude 1 or more cannot leave the single range; a smaller
    // one can, and then the quotient that does is not stored and the cells after it are
    // not faded.
    const bool mayOverflow = std::fabs(f) < 1.0f;
    for (int32_t k = 0; k < nWorms; ++k) {
        float* cells = worms[k].cells.get();
        const int64_t count = worms[k].CellCount();
        if (!mayOverflow)
            DivideAll(cells, count, f);
        else if (DivideUntilOverflow(cells, count, f) < count)
            throw FloatOverflow();
    }
}
