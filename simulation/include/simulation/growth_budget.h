#pragma once
// The bound on the growth of one generation. With "* lastVal" of 1 and more (or "Circular"
// and a multiplier whose values keep wrapping above 0.1) a tree need never die out, so a
// generation is bounded as a whole: its trees together lay at most GenerationBudget values.
// The trees take the budget in index order: each may lay what is left, less kTreeFloor
// kept back for every tree still to come, and at least kTreeFloor while that much is left.
// A tree that reaches its limit is cut there and makes no further draw. The limits follow
// from the parameters and from what the earlier trees of the generation laid, never from
// time, so the same parameters cut the same trees at the same draw in every run.
//
// Why the earlier trees are not held to an equal share: the sizes of trees that die out
// vary enormously (at "* lastVal" 0.92 one tree in a hundred lays ten times the average),
// so an equal share would cut a large tree although the generation as a whole has room;
// taken in turn, every tree grows whole unless the generation itself exceeds the budget.

#include <cstdint>

// The most values one generation lays: 20 Mi, and 6 Mi for every step of Length. A value
// costs the walk a few nanoseconds, a branching (every Length-th value) several times
// more, and an endless tree keeps about one branching open per Length values, 20 bytes
// each; so a generation stays under 0.5 s on an ordinary machine (about 0.4 s in the
// worst case, 1,000 endless worms on the finest grid) and the walk under 130 MB. The
// budget lies well above the trees of ordinary parameters: over 200 generations at
// "* lastVal" 0.92 the largest tree lays 16.4 million values (Length 4), under 2 million
// at the other Lengths up to 5, and 16 trees of Length 5 together under 16 million; at
// 0.91 and Length 8 the largest lays 4.6 million.
constexpr int64_t kGenerationValues = int64_t{20} << 20;
constexpr int64_t kGenerationValuesPerLength = int64_t{6} << 20;
int64_t GenerationBudget(int32_t maxLength);

// A tree at the default "* lastVal" 0.75 lays fewer than 3,000 values at every Length up
// to 8; every tree keeps this many, while the budget lasts, however large the trees
// before it.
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
