#include "simulation/worm_dance.h"

#include <memory>
#include <utility>

#include "platform/arith.h"
#include "platform/convert.h"
#include "simulation/fading.h"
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

bool StartCellsCoincide(const cWorm* worms, int32_t n)
{
    for (int32_t k = 1; k < n; ++k) {
        if (worms[k].startRow != worms[0].startRow || worms[k].startCol != worms[0].startCol)
            return false;
    }
    return true;
}

void TurnPair(cWorm& earlier, cWorm& later, bool wormhate)
{
    const float dx = static_cast<float>(earlier.startRow) - static_cast<float>(later.startRow);
    const float dy = static_cast<float>(earlier.startCol) - static_cast<float>(later.startCol);
    const auto [forLater, forEarlier] = HeadingAngles(dx, dy, wormhate);
    later.heading = TurnHeading(later.heading, forLater);
    earlier.heading = TurnHeading(earlier.heading, forEarlier);
}

} // namespace

void cWormDance::NextGeneration()
{
    if (nWorms <= 0)
        return;
    // Read once: nothing can change the option while the generation runs.
    const bool wormhate = CurrentOptions().Wormhate();

    if (!StartCellsCoincide(worms.get(), nWorms)) {
        for (int32_t k = 0; k < nWorms; ++k) {
            for (int32_t j = 0; j < k; ++j)
                TurnPair(worms[j], worms[k], wormhate);
            worms[k].Grow();
        }
        return;
    }

    // All worms of a dance share their start cell, so every pair turns toward the same two
    // angles and each heading turns independently of the others: worm k turns k times
    // toward `forLater` before it grows, and once toward `forEarlier` for every later worm
    // that reaches its turn. The earlier worms' turns are settled at the end, also when a
    // tree fails, which keeps the rule linear in the number of worms.
    const std::pair<double, double> angles = HeadingAngles(0.0f, 0.0f, wormhate);
    const double forLater = angles.first;
    const double forEarlier = angles.second;
    int32_t turned = 0;   // worms 0 .. turned - 1 have had their turn as the later worm
    const auto settle = [&] {
        for (int32_t j = 0; j + 1 < turned; ++j)
            worms[j].heading = TurnHeadingRepeatedly(worms[j].heading, forEarlier, turned - 1 - j);
    };
    try {
        for (int32_t k = 0; k < nWorms; ++k) {
            worms[k].heading = TurnHeadingRepeatedly(worms[k].heading, forLater, k);
            turned = k + 1;
            worms[k].Grow();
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
    FadeWorms(worms.get(), nWorms, f);
}
