#pragma once
// The bound on the growth of one generation. With "* lastVal" of 1 and more (or "Circular"
// and a multiplier whose values keep wrapping above 0.1) a tree need never die out, so a
// generation is bounded as a whole: its trees together lay at most GenerationBudget values.
// Each tree in index order may lay its fair share of what is left, the budget left divided
// by the trees still to grow, and at least kTreeFloor while any budget is left; a tree that
// reaches its limit is cut there and makes no further draw. The limits follow from the
// parameters and from what the earlier trees of the generation laid, never from time, so
// the same parameters cut the same trees at the same draw in every run.

#include <cstdint>

// The most values one generation lays: 2^25, and 2^23 for every step of Length below 4.
// A value costs the walk a few nanoseconds, a branching (every Length-th value) several
// times more, and an endless tree keeps about one branching open per Length values; so
// this keeps the longest generation near 0.3 s on an ordinary machine and the walk's
// memory under 200 MB. It lies far above the trees of ordinary parameters: over 200
// generations at "* lastVal" 0.92 the largest tree lays 16.4 million values (Length 4),
// under 2 million at the other Lengths up to 5, and 16 trees of Length 5 together under
// 16 million; at 0.91 and Length 8 the largest lays 4.6 million.
constexpr int64_t kGenerationValues = int64_t{1} << 25;
constexpr int64_t kGenerationValuesPerLength = int64_t{1} << 23;
int64_t GenerationBudget(int32_t maxLength);

// A tree at the default "* lastVal" 0.75 lays fewer than 3,000 values at every Length up
// to 8, so this many keeps such trees whole however many worms share the budget.
constexpr int64_t kTreeFloor = int64_t{1} << 12;

class GrowthBudget {
public:
    // The budget of a generation of `trees` trees.
    GrowthBudget(int32_t trees, int64_t values);

    // The most values the next tree may lay.
    int64_t NextTreeLimit() const;
    // The next tree has grown, laying `laid` values (no more than its limit).
    void Spend(int64_t laid);

private:
    int64_t left_;
    int64_t treesLeft_;
};
