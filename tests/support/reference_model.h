#pragma once
// Stroke growth written as plainly as it can be: recursive, one draw at a time, the
// options read at every step, and the generation's growth bound as its rule says. The
// fast walk must match it cell for cell and draw for draw.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/arith.h"
#include "simulation/dance_options.h"
#include "simulation/growth_budget.h"
#include "simulation/random_source.h"
#include "simulation/worm.h"
#include "simulation/worm_dance.h"

namespace reference {

// What the reference growth reads and draws from, as the program's passes are handed them.
struct Context {
    RandomSource& random;
    const DanceOptions& options;
};

inline void Normalize(const Context& at, float& v)
{
    if (at.options.circular) {
        if (v < 0) v = static_cast<float>(static_cast<double>(v) + 1.0);
        v = static_cast<float>(std::fmod(static_cast<double>(v), 1.0));
    } else {
        if (!(v >= 0)) v = 0.0f;
        if (v > 1.0) v = 1.0f;
    }
}

inline void AdjustCell(const Context& at, const cWorm& w, int32_t& r, int32_t& c)
{
    if (at.options.boundaries) {
        if (r < 0) r = 0;
        if (r >= w.height()) r = w.height() - 1;
        if (c < 0) c = 0;
        if (c >= w.width()) c = w.width() - 1;
    } else {
        if (r < 0) r += w.height();
        r = r % w.height();
        if (c < 0) c += w.width();
        c = c % w.width();
    }
}

// One value laid: the cell, what it holds afterwards, and the random state right after.
struct Lay {
    int64_t index;
    float cell;
    uint32_t stateAfter;
};

// A tree's course: the values laid so far, the most it may lay, and whether it was cut.
struct Tree {
    int64_t limit;
    int64_t visits = 0;
    bool stopped = false;
    std::vector<Lay>* lays = nullptr;   // every value laid, when given
};

inline void Stroke(const Context& at, cWorm& w, float value, int32_t r, int32_t c, int32_t depth, int dr, int dc, Tree& tree)
{
    if (tree.stopped || !(static_cast<double>(value) >= 0.1))
        return;
    if (tree.visits == tree.limit) {
        tree.stopped = true;
        return;
    }
    float cell = static_cast<float>(static_cast<double>(w.cells[w.CellIndex(r, c)]) + static_cast<double>(value));
    Normalize(at, cell);
    w.cells.Set(r, c, cell);
    ++tree.visits;
    if (tree.lays)
        tree.lays->push_back({w.CellIndex(r, c), cell, at.random.State()});
    if (IntMod(depth, w.maxLength) != 0) {
        int32_t nr = r + dr, nc = c + dc;
        AdjustCell(at, w, nr, nc);
        at.random.NextRandom();
        float v = value;
        Normalize(at, v);
        Stroke(at, w, v, nr, nc, WrapAdd(depth, 1), dr, dc, tree);
        return;
    }
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            if (i == 0 && j == 0) continue;
            if (std::abs(j - dc) + std::abs(i - dr) > 1) continue;
            if (tree.stopped) return;
            int32_t nr = r + i, nc = c + j;
            AdjustCell(at, w, nr, nc);
            const int n = at.random.NextRandom();
            const float t = static_cast<float>((n % 2) * static_cast<double>(w.rcRange));
            float v = static_cast<float>(static_cast<double>(value) * static_cast<double>(t));
            Normalize(at, v);
            Stroke(at, w, v, nr, nc, WrapAdd(depth, 1), i, j, tree);
        }
    }
}

// Returns the values laid; stops laying (and drawing) where a value would be laid beyond
// `limit`.
inline int64_t Grow(const Context& at, cWorm& w, int64_t limit, std::vector<Lay>* lays = nullptr)
{
    const int p = at.random.NextRandom();
    const int q = at.random.NextRandom();
    Tree tree{limit};
    tree.lays = lays;
    Stroke(at, w, w.startValue, w.startRow, w.startCol, w.maxLength, 2 * (p % 2) - 1, 2 * (q % 2) - 1, tree);
    return tree.visits;
}

// The trees of one generation under the growth bound: in index order, each may lay the
// budget left less kTreeFloor for every tree still to come, at least kTreeFloor, and never
// more than is left. Returns the values each tree laid. (Headings steer nothing and are
// left out.)
inline std::vector<int64_t> Generation(const Context& at, cWormDance& dance, int64_t budget)
{
    std::vector<int64_t> laid;
    int64_t left = budget;
    for (int32_t k = 0; k < dance.nWorms; ++k) {
        const int64_t later = dance.nWorms - k - 1;
        const int64_t limit = std::min(left, std::max(left - later * kTreeFloor, kTreeFloor));
        laid.push_back(Grow(at, dance.worms[k], limit));
        left -= laid.back();
    }
    return laid;
}

} // namespace reference
