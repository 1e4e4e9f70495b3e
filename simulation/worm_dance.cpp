#include "simulation/worm_dance.h"

#include <algorithm>
#include <new>

#include "platform/arith.h"
#include "platform/row_pool.h"
#include "simulation/fading.h"
#include "simulation/growth_budget.h"
#include "simulation/headings.h"
#include "simulation/strongest_values.h"
#include "tree_growth.h"

namespace {

// A tick works through its worms a block at a time, fading, growing and gathering each
// block before the next: enough cells for the passes to be worth their set-up, few enough
// (a quarter of a core's second-level cache) that the block's cells are still in the
// caches when its trees are laid and its strongest values gathered. A worm counts for at
// least kLeastCells, so that a first generation, whose regions are still empty, gets
// blocks of a few dozen worms rather than one of them all.
constexpr int64_t kBlockCells = int64_t{64} << 10;
constexpr int64_t kLeastCells = int64_t{4} << 10;
// A block's fade is too small to be shared among threads. Where the pool would share the
// whole fade, blocks pay only for worms of small regions (a few hundred bytes to a row,
// each row mostly on a page of its own, which the threads' passes would read three times
// over): on average at most kSmallRegion cells. Larger regions take the passes shared.
constexpr int64_t kSmallRegion = kBlockCells / 8;

int64_t BlockCells(const cWorm& worm) { return std::max(worm.cells.Region().Count(), kLeastCells); }

} // namespace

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
    Generation(pass, budget, 0.0f, nullptr, false);
}

void cWormDance::FadeAndGrow(float f, const GrowthPass& pass, StrongestValues* strongest)
{
    if (strongest != nullptr)
        strongest->Begin();
    int64_t work = 0;
    for (int32_t k = 0; k < nWorms; ++k)
        work += BlockCells(worms[k]);
    const bool shared = pass.pool.PartsFor(work, rows) > 1;
    // A fade that may stop at an overflow ends before any tree grows, as the tick's own
    // order has it; worms that make one block stay in the caches from pass to pass.
    if ((f != 0.0f && FadeMayOverflow(worms.get(), nWorms, f)) || BlockEnd(0) == nWorms
        || (shared && work > kSmallRegion * nWorms)) {
        Fade(f, pass.pool);
        NextGeneration(pass);
        return;
    }
    Generation(pass, GenerationBudget(worms[0].maxLength), f, strongest, true);
}

int32_t cWormDance::BlockEnd(int32_t begin) const
{
    int64_t cells = 0;
    int32_t end = begin;
    while (end < nWorms && cells < kBlockCells)
        cells += BlockCells(worms[end++]);
    return end;
}

void cWormDance::Generation(const GrowthPass& pass, int64_t budget, float f, StrongestValues* strongest, bool inBlocks)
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
    // No tree reads the cells of another worm, and no quotient overflows here: fading a
    // worm just before its tree gives the cells fading them all first gives.
    int32_t faded = 0;   // worms 0 .. faded - 1 are faded
    const auto fadeTo = [&](int32_t end) {
        if (f != 0.0f && end > faded)
            FadeWorms(worms.get() + faded, end - faded, f, pass.pool);
        faded = end;
    };
    GrowthBudget trees(nWorms, budget);
    const StrokeOptions options{pass.options.boundaries, pass.options.circular};
    try {
        for (int32_t block = 0; block < nWorms;) {
            const int32_t end = inBlocks ? BlockEnd(block) : nWorms;
            fadeTo(end);
            for (int32_t k = block; k < end;) {
                // Trees the table holds are laid side by side; the headings steer nothing,
                // so they turn afterwards all the same.
                const int32_t held = LayHeldTrees(worms.get() + k, end - k, treeTable, trees, options, pass.random, pass.pool);
                for (const int32_t heldEnd = k + held; k < heldEnd; ++k) {
                    worms[k].heading = TurnHeadingRepeatedly(worms[k].heading, angles.forLater, k);
                    turned = k + 1;
                }
                if (k == end)
                    break;
                worms[k].heading = TurnHeadingRepeatedly(worms[k].heading, angles.forLater, k);
                turned = k + 1;
                trees.Spend(worms[k].Grow(pass, treeTable, trees.NextTreeLimit()));
                ++k;
            }
            if (strongest != nullptr) {
                try {
                    strongest->Take(worms.get() + block, end - block, pass.pool);
                } catch (const std::bad_alloc&) {
                    strongest = nullptr;   // painting gathers them itself
                }
            }
            block = end;
        }
    } catch (...) {
        settle();
        fadeTo(nWorms);
        throw;
    }
    settle();
    if (strongest != nullptr)
        strongest->Gathered();
}

void cWormDance::Fade(float f, RowPool& pool)
{
    if (f == 0.0f)
        return;
    FadeWorms(worms.get(), nWorms, f, pool);
}
