#include "simulation/worm_dance.h"

#include "platform/arith.h"
#include "simulation/fading.h"
#include "simulation/growth_budget.h"
#include "simulation/headings.h"
#include "tree_growth.h"

cWormDance::cWormDance(int32_t nWorms_, PictureSize& image_, int32_t side_)
    : image(image_),
      worms(std::make_unique<cWorm[]>(static_cast<std::size_t>(nWorms_))),
      nWorms(nWorms_),
      side(side_),
      cols(IntDiv(image_.Width(), side_)),
      rows(IntDiv(image_.Height(), side_))
{
}

void cWormDance::NextGeneration(const GrowthPass& pass)
{
    NextGeneration(pass, nWorms > 0 ? GenerationBudget(worms[0].maxLength) : 0);
}

void cWormDance::NextGeneration(const GrowthPass& pass, int64_t budget)
{
    if (nWorms <= 0)
        return;
    const bool wormhate = pass.options.wormhate;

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
    const StrokeOptions options{pass.options.boundaries, pass.options.circular};
    try {
        for (int32_t k = 0; k < nWorms;) {
            // Trees the table holds are laid side by side; the headings steer nothing, so
            // they turn afterwards all the same.
            const int32_t held = LayHeldTrees(worms.get() + k, nWorms - k, treeTable, trees, options, pass.random, pass.pool);
            for (const int32_t end = k + held; k < end; ++k) {
                worms[k].heading = TurnHeadingRepeatedly(worms[k].heading, angles.forLater, k);
                turned = k + 1;
            }
            if (k == nWorms)
                break;
            worms[k].heading = TurnHeadingRepeatedly(worms[k].heading, angles.forLater, k);
            turned = k + 1;
            trees.Spend(worms[k].Grow(pass, treeTable, trees.NextTreeLimit()));
            ++k;
        }
    } catch (...) {
        settle();
        throw;
    }
    settle();
}

void cWormDance::Fade(float f, RowPool& pool)
{
    if (f == 0.0f)
        return;
    FadeWorms(worms.get(), nWorms, f, pool);
}
