#include "tree_growth.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/row_pool.h"
#include "simulation/growth_budget.h"
#include "simulation/random_source.h"
#include "simulation/stroke_reach.h"
#include "simulation/stroke_rules.h"
#include "tree_recorder.h"

namespace {

// The region takes in the tree's whole reach, as before a walk, and the cells for it.
float* WidenForTree(cWorm& worm, StrokeOptions options, int64_t limit)
{
    worm.cells.Widen(StrokeReach(worm, worm.startValue, worm.startRow, worm.startCol, worm.maxLength, limit,
                                 options.boundaries, options.circular));
    return worm.cells.WritableInRegion();
}

// Within a round no cell comes twice, so the loop runs without waiting on its own stores.
template <bool kCircular>
void Lay(float* cells, const TreeRecord::Visit* visit, const TreeRecord::Visit* end)
{
    for (; visit != end; ++visit)
        cells[visit->cell] = NormalizedValue<kCircular>(cells[visit->cell] + visit->value);
}

// The values the walk lays under `limit`: all of them, or the first ones of every round.
template <bool kCircular>
void Lay(float* cells, const TreeRecord& record, int64_t limit)
{
    const TreeRecord::Visit* const visits = record.visits.data();
    if (limit >= record.laid) {
        Lay<kCircular>(cells, visits, visits + record.visits.size());
        return;
    }
    const uint32_t* const places = record.places.data();
    for (std::size_t round = 0; round + 1 < record.roundStarts.size(); ++round) {
        const uint32_t* const from = places + record.roundStarts[round];
        const uint32_t* const end = std::lower_bound(from, places + record.roundStarts[round + 1], limit);
        Lay<kCircular>(cells, visits + (from - places), visits + (end - places));
    }
}

} // namespace

void LayRecord(cWorm& worm, const TreeRecord& record, StrokeOptions options, int64_t limit)
{
    float* const cells = WidenForTree(worm, options, limit);
    if (options.circular)
        Lay<true>(cells, record, limit);
    else
        Lay<false>(cells, record, limit);
}

int64_t cWorm::Grow(const GrowthPass& pass, TreeTable& table, int64_t limit)
{
    const StrokeOptions options{pass.options.boundaries, pass.options.circular};
    // Length 0 fails at the first branching, and a tree whose first children die at once
    // is its start cell alone, walked as fast as it would be looked up: neither is looked
    // up or taken down.
    const float firstChildren = options.circular ? ChildValue<true>(startValue, rcRange)
                                                 : ChildValue<false>(startValue, rcRange);
    const bool tabled = maxLength != 0 && Alive(firstChildren);
    const uint32_t start = pass.random.State();
    const TreeParams params = TreeParamsOf(*this, options.boundaries, options.circular);
    const TreeRecord* record = tabled ? table.Find(params, start, limit) : nullptr;
    if (record != nullptr && record->replayable) {
        LayRecord(*this, *record, options, limit);
        pass.random = RandomSource::AtState(record->DrawsUnder(limit).Apply(start));
        return record->LaidUnder(limit);
    }
    // A start the table knows is a tree met again, though perhaps under another limit.
    const int64_t lineLength = maxLength < 0 ? -int64_t{maxLength} : int64_t{maxLength};
    TreeRecorder* const recorder = tabled ? table.StartRecording(CellCount(), options.circular, !table.Knows(start), lineLength)
                                          : nullptr;
    // The direction's two draws, then the walk from the start cell.
    const int p = pass.random.NextRandom();
    const int q = pass.random.NextRandom();
    float* const cells = WidenForTree(*this, options, limit);
    const StrokeGrid grid{cells, width(), height(), maxLength, rcRange};
    const StrokeCall call{startValue, startRow, startCol, maxLength, 2 * (p % 2) - 1, 2 * (q % 2) - 1};
    const WalkOutcome walked = WalkStroke(grid, call, options, limit, pass.random, pass.frames, recorder);
    if (tabled)
        table.Add(start, limit, walked.laid, walked.draws + 2, recorder);
    return walked.laid;
}

int32_t LayHeldTrees(cWorm* worms, int32_t count, TreeTable& table, GrowthBudget& budget, StrokeOptions options,
                     RandomSource& random, RowPool& pool)
{
    if (table.Empty())
        return 0;
    struct Held {
        const TreeRecord* record;
        int64_t limit;
    };
    // Planned on copies, so that nothing changes unless the trees are laid.
    std::vector<Held> held;
    GrowthBudget planned = budget;
    uint32_t state = random.State();
    int64_t work = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (worms[k].maxLength == 0)
            break;
        const int64_t limit = planned.NextTreeLimit();
        const TreeRecord* record = table.Peek(TreeParamsOf(worms[k], options.boundaries, options.circular), state, limit);
        if (record == nullptr || !record->replayable)
            break;
        try {
            held.push_back({record, limit});
        } catch (const std::bad_alloc&) {
            break;   // the trees planned so far are laid
        }
        state = record->DrawsUnder(limit).Apply(state);
        planned.Spend(record->LaidUnder(limit));
        work += static_cast<int64_t>(record->visits.size()) + 1;
    }
    const int32_t n = static_cast<int32_t>(held.size());
    const int parts = n > 1 ? pool.PartsFor(work, n) : 1;
    // Each part takes the trees of about an equal share of the work, in index order.
    const auto firstOfPart = [&](int part) {
        if (part == 0)
            return int32_t{0};
        if (part == parts)
            return n;
        const int64_t from = work * part / parts;
        int64_t sum = 0;
        int32_t k = 0;
        while (k < n && sum < from)
            sum += static_cast<int64_t>(held[static_cast<std::size_t>(k++)].record->visits.size()) + 1;
        return k;
    };
    const auto layPart = [&](int part) {
        for (int32_t k = firstOfPart(part); k < firstOfPart(part + 1); ++k)
            LayRecord(worms[k], *held[static_cast<std::size_t>(k)].record, options, held[static_cast<std::size_t>(k)].limit);
    };
    if (parts > 1)
        pool.Run(parts, layPart);
    else
        layPart(0);
    budget = planned;
    random = RandomSource::AtState(state);
    return n;
}
