/*
 * Checks the growth of worms in two ways: against fixed numbers for cells, values laid and random
 * draws, and against a slow reference model that must agree with the fast walk exactly. The tests
 * on the fixture share its `random` and `options`, so options are set before a tree grows and the
 * generator is put back to a saved state before the second of two compared runs. Draws are never
 * counted during a run; they are worked out afterwards from the generator's states before and
 * after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "fakes.h"
#include "platform/errors.h"
#include "reference_model.h"
#include "simulation/branching.h"
#include "simulation/dance_setup.h"
#include "simulation/growth_budget.h"
#include "simulation/stroke_rules.h"
#include "simulation/worm.h"

namespace {

// The walk's rules with the option given as it is read at a tree's start.
void AdjustCell(const cWorm& w, bool boundaries, int32_t& r, int32_t& c)
{
    r = boundaries ? PositionOnGrid<true>(r, w.height()) : PositionOnGrid<false>(r, w.height());
    c = boundaries ? PositionOnGrid<true>(c, w.width()) : PositionOnGrid<false>(c, w.width());
}

// The rule is a template argument, so the run-time flag picks between the two instances, as in
// AdjustCell.
float Normalized(float v, bool circular)
{
    return circular ? NormalizedValue<true>(v) : NormalizedValue<false>(v);
}

// Counts draws by stepping a copy of the generator's state from `from` until it meets `to`; equal
// states give 0.
uint64_t DrawsBetween(uint32_t from, uint32_t to)
{
    // The comparison comes before the step, so `n` is the number of steps already taken. The bound
    // ends the search when `to` is not met, and must stay above the largest count a test expects,
    // about two million.
    for (uint64_t n = 0; n < 10'000'000; ++n, from = RandomStep(from))
        if (from == to)
            return n;
    // Not reached within the bound: a value no test expects, so the comparison fails instead of
    // passing by chance.
    return UINT64_MAX;
}

} // namespace

using Growth = FreshStart;

TEST_F(Growth, DefaultsFirstGeneration)
{
    CountingSurface surface;
    auto dance = BuildDance(DanceFields{}, surface);
    // The cells around (55, 55) are read below, so a grid of another size ends the test here.
    ASSERT_EQ(dance->rows, 110);
    ASSERT_EQ(dance->cols, 110);
    cWorm& w = dance->worms[0];
    EXPECT_EQ(w.startRow, 55);
    EXPECT_EQ(w.startCol, 55);
    EXPECT_EQ(w.heading, 0.0f);

    // Taken after BuildDance, so draws made while setting up are not counted.
    const uint32_t before = random.State();
    // Counts values laid, not cells: 316 values leave 277 cells above zero, so at least 39 of them
    // added no new positive cell.
    EXPECT_EQ(w.Grow(Pass(), nothingKept, kGenerationValues), 316);
    EXPECT_EQ(DrawsBetween(before, random.State()), 446u);
    int above = 0;
    for (int64_t i = 0; i < w.CellCount(); ++i)
        above += w.cells[i] > 0.0f;
    EXPECT_EQ(above, 277);
    // The start cell and its neighbours: of the children of the direction (+1, -1), taken
    // in the order (0, -1), (+1, -1), (+1, 0), only the last lives.
    const float around[3][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.75f, 0.0f}};
    // Offsets -1 to 1 become table indices 0 to 2: dr = 1, dc = 0 compares cell (56, 55) with
    // around[2][1], which is 0.75.
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            EXPECT_EQ(w.Cell(55 + dr, 55 + dc), around[dr + 1][dc + 1]) << dr << "," << dc;
}

// The children are the arriving direction and its two neighbours at 45 degrees, sorted by row step
// and then by column step. The order matters because draws come from one sequence: visiting
// children in another order would hand them different draws.
TEST(Branching, ChildrenInLoopOrder)
{
    const struct {
        Direction arriving;
        Direction children[3];
    } cases[] = {
        {{+1, +1}, {{0, +1}, {+1, 0}, {+1, +1}}},
        {{+1, 0}, {{+1, -1}, {+1, 0}, {+1, +1}}},
        {{0, +1}, {{-1, +1}, {0, +1}, {+1, +1}}},
        {{+1, -1}, {{0, -1}, {+1, -1}, {+1, 0}}},
        {{-1, -1}, {{-1, -1}, {-1, 0}, {0, -1}}},
    };
    for (const auto& c : cases) {
        const Children& ch = kChildren[DirectionIndex(c.arriving.dr, c.arriving.dc)];
        ASSERT_EQ(ch.count, 3);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(ch.dirs[k], c.children[k]) << int(c.arriving.dr) << "," << int(c.arriving.dc) << " child " << k;
    }
}

TEST_F(Growth, AdjustCellWrapsOrClamps)
{
    // Width and height differ so that a row wrapped by the width, or a column by the height, gives
    // a wrong answer here.
    cWorm w = MakeWorm(7, 5, 5, 0.75f);   // width 7 columns, height 5 rows
    // Without boundaries, row 12 of 5 gives (12 + 5) % 5 = 2, while row -6 gives (-6 + 5) % 5 =
    // -1, still off the grid. A wrapped position is therefore on the grid only if it started no
    // more than one height or width below zero. With boundaries any distance is clamped to the
    // nearest edge.
    const struct {
        bool boundaries;
        int32_t r, c, wantR, wantC;
    } cases[] = {
        {false, -1, 3, 4, 3}, {false, 5, 3, 0, 3}, {false, 2, -1, 2, 6}, {false, 2, 7, 2, 0},
        {false, -1, -1, 4, 6}, {false, 3, 4, 3, 4},
        // Further off: the height is added once, then the remainder of truncating division.
        {false, 12, 15, 2, 1}, {false, -6, -9, -1, -2}, {false, -10, 3, 0, 3},
        {true, -1, 3, 0, 3}, {true, 5, 3, 4, 3}, {true, 2, -1, 2, 0}, {true, 2, 7, 2, 6},
        {true, -1, 7, 0, 6}, {true, 3, 4, 3, 4}, {true, -60, 90, 0, 6},
    };
    for (const auto& c : cases) {
        // AdjustCell changes its arguments in place; the copies keep the case's own position for
        // the messages.
        int32_t r = c.r, col = c.c;
        AdjustCell(w, c.boundaries, r, col);
        EXPECT_EQ(r, c.wantR) << c.boundaries << " " << c.r << "," << c.c;
        EXPECT_EQ(col, c.wantC) << c.boundaries << " " << c.r << "," << c.c;
    }
}

TEST_F(Growth, NormalizeCases)
{
    const float nan = std::nanf("");
    // Circular values below zero get 1 added once before the remainder, which keeps its sign: -2.5
    // becomes -1.5, then -0.5. For -1e-9 the sum rounds to 1.0 as a float, so the result is 0.0
    // and not a value just under 1.
    const struct {
        bool circular;
        float in, out;
    } cases[] = {
        {false, 0.5f, 0.5f}, {false, 0.0f, 0.0f}, {false, 1.0f, 1.0f}, {false, 1.5f, 1.0f},
        {false, -0.25f, 0.0f}, {false, nan, 0.0f}, {false, 3e38f, 1.0f},
        {true, 1.0f, 0.0f}, {true, 1.5f, 0.5f}, {true, -0.25f, 0.75f}, {true, -2.5f, -0.5f},
        {true, 0.25f, 0.25f}, {true, 0.0f, 0.0f}, {true, 2.0f, 0.0f}, {true, -1.0f, 0.0f},
        {true, 0x1.fffffep0f, 0x1.fffffcp-1f}, {true, 2.75f, 0.75f}, {true, -1e-9f, 0.0f},
    };
    for (const auto& c : cases) {
        const float v = Normalized(c.in, c.circular);
        // Equality takes 0.0 and -0.0 as the same; the sign of zero is checked by the bitwise test
        // that follows.
        EXPECT_EQ(v, c.out) << c.circular << " " << c.in;
    }
}

// Circular normalising takes a shortcut for the values strokes meet; across the whole
// float range it must give what fmod gives, NaN, infinities and signed zeros included.
TEST_F(Growth, CircularNormalizeIsTheRemainderEverywhere)
{
    options.circular = true;
    // Comparing bytes tells the two zeros apart. NaNs match whatever their payload, since only
    // being NaN matters.
    const auto sameBits = [](float a, float b) {
        return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
    };
    // Steps through about a million bit patterns. The counter has 64 bits because a 32-bit one
    // would wrap round and never pass the end. The odd step varies the low bits as well.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4093) {
        const uint32_t pattern = static_cast<uint32_t>(bits);
        float in;
        std::memcpy(&in, &pattern, sizeof in);
        float want = in;
        if (want < 0.0f)
            want = static_cast<float>(static_cast<double>(want) + 1.0);
        // The sum was rounded to float before this remainder, and that rounding is part of the
        // expected result. Negative zero is not below zero, so it arrives here unchanged and keeps
        // its sign; infinities give NaN.
        want = static_cast<float>(std::fmod(static_cast<double>(want), 1.0));
        const float v = Normalized(in, true);
        ASSERT_TRUE(sameBits(v, want)) << std::hexfloat << in << " gives " << v << ", not " << want;
    }
}

TEST_F(Growth, LengthZeroLaysTheFirstCellThenDividesByZero)
{
    cWorm w = MakeWorm(110, 110, 0, 0.75f);
    const uint32_t before = random.State();
    // The exception undoes nothing: the start cell and the two draws made before the division
    // remain, as the checks below require.
    EXPECT_THROW(w.Grow(Pass(), nothingKept, kGenerationValues), DivisionByZero);
    EXPECT_EQ(w.Cell(55, 55), 1.0f);
    EXPECT_EQ(DrawsBetween(before, random.State()), 2u);
    int above = 0;
    for (int64_t i = 0; i < w.CellCount(); ++i)
        above += w.cells[i] > 0.0f;
    EXPECT_EQ(above, 1);
}

TEST_F(Growth, LastValZeroLaysTheStartCellAlone)
{
    cWorm w = MakeWorm(110, 110, 5, 0.0f);
    const uint32_t before = random.State();
    // Only the start cell's value counts. Its children come to nothing, yet the draws for the
    // branching are still spent, so skipping them early would shift everything drawn afterwards.
    EXPECT_EQ(w.Grow(Pass(), nothingKept, kGenerationValues), 1);
    EXPECT_EQ(DrawsBetween(before, random.State()), 5u);
}

TEST_F(Growth, CircularWithWholeLastValWrapsEveryChildToZero)
{
    options.circular = true;
    cWorm w = MakeWorm(110, 110, 5, 1.0f);
    const uint32_t before = random.State();
    // The start cell counts as one value laid even though what it lays is 0.0.
    EXPECT_EQ(w.Grow(Pass(), nothingKept, kGenerationValues), 1);
    EXPECT_EQ(w.Cell(55, 55), 0.0f);   // 1.0 wraps to 0.0
    EXPECT_EQ(DrawsBetween(before, random.State()), 5u);
}

// The fast walk against the literal recursive one, cell for cell and draw for draw. The
// limit keeps the recursion of the literal model shallow (one call per value, so an
// endless tree's calls nest as deep as it lays values); it also cuts long strokes and
// endless trees.
TEST_F(Growth, MatchesTheLiteralModel)
{
    constexpr int64_t kLimit = 6000;
    // Besides ordinary trees, the cases cover negative and extreme lengths, a factor too small for
    // a normal float, and a grid of one cell where every step lands on the same place. The lowest
    // length is written as a subtraction because 2147483648 does not fit an int32_t.
    const struct {
        int32_t size, maxLength;
        float rcRange;
        bool boundaries, circular;
    } cases[] = {
        {110, 5, 0.75f, false, false}, {110, 5, 0.75f, true, false}, {110, 5, 0.75f, false, true},
        {110, 5, 0.75f, true, true}, {110, 1, 0.6f, false, false}, {110, 2, 0.8f, true, false},
        {110, 7, 0.85f, false, false}, {110, -5, 0.75f, false, false}, {110, -1, 0.6f, false, true},
        {55, 3, 1.3f, false, true}, {55, 4, 1.7f, true, true}, {55, 3, -0.75f, false, true},
        {1, 5, 0.8f, false, false}, {1, 2, 0.8f, true, false}, {3, 1, 0.7f, false, false},
        {110, 2147483647, 0.75f, false, false}, {110, -2147483647 - 1, 0.75f, true, false},
        {110, 2147483646, 0.7f, false, false}, {110, 5, 0.1f, false, false},
        {110, 5, 1e-40f, false, false}, {277, 5, 0.9f, false, false},
        {110, 5, 1.0f, false, false}, {110, 1, 2.0f, true, false}, {110, 5, -0.5f, false, true},
        {40, 25, 0.8f, false, false}, {40, 25, 0.8f, true, true}, {40, 26, 0.8f, false, false},
        {7, 6, 0.85f, false, true}, {9, 5, 0.9f, true, false},
    };
    for (const auto& c : cases) {
        options.boundaries = c.boundaries;
        options.circular = c.circular;
        cWorm fast = MakeWorm(c.size, c.size, c.maxLength, c.rcRange);
        cWorm slow = MakeWorm(c.size, c.size, c.maxLength, c.rcRange);
        const uint32_t start = random.State();
        // The same two worms grow four times, so the comparison also covers growing on a worm that
        // has been used before.
        for (int generation = 0; generation < 4; ++generation) {
            // Each generation gets its own start, 7919 apart: generation 2 begins at start +
            // 15838. Unsigned arithmetic lets the sum wrap without harm.
            random = RandomSource::AtState(start + static_cast<uint32_t>(generation) * 7919u);
            const int64_t fastVisits = fast.Grow(Pass(), nothingKept, kLimit);
            // Must be saved before the generator is rewound for the slow model, which draws from
            // the same `random`.
            const uint32_t fastState = random.State();
            random = RandomSource::AtState(start + static_cast<uint32_t>(generation) * 7919u);
            const int64_t slowVisits = reference::Grow({random, options}, slow, kLimit);
            // Assertions, not expectations: after a first difference the later cells and cases
            // would only repeat it.
            ASSERT_EQ(fastVisits, slowVisits) << c.size << " " << c.maxLength << " " << c.rcRange;
            ASSERT_EQ(fastState, random.State()) << c.size << " " << c.maxLength << " " << c.rcRange;
            for (int64_t i = 0; i < fast.CellCount(); ++i)
                ASSERT_EQ(fast.cells[i], slow.cells[i]) << "cell " << i << " of case " << c.size << " " << c.maxLength;
        }
    }
}

// A cut at every value of a tree (on its first cell, inside straight runs, on branching
// cells, between the children of one branching) ends it where the literal model ends it,
// with the same draws.
TEST_F(Growth, CutsAnywhereMatchTheLiteralModel)
{
    for (const float rcRange : {0.75f, 1.0f}) {
        const uint32_t start = random.State();
        // New worms and the same starting state for each limit make this one tree, cut one value
        // later each time. Limit 0 is included, and a tree that ends before its limit must match
        // too.
        for (int64_t limit = 0; limit <= 400; ++limit) {
            cWorm fast = MakeWorm(40, 40, 3, rcRange);
            cWorm slow = MakeWorm(40, 40, 3, rcRange);
            random = RandomSource::AtState(start);
            const int64_t fastVisits = fast.Grow(Pass(), nothingKept, limit);
            const uint32_t fastState = random.State();
            random = RandomSource::AtState(start);
            ASSERT_EQ(fastVisits, reference::Grow({random, options}, slow, limit)) << rcRange << " limit " << limit;
            ASSERT_EQ(fastState, random.State()) << rcRange << " limit " << limit;
            for (int64_t i = 0; i < fast.CellCount(); ++i)
                ASSERT_EQ(fast.cells[i], slow.cells[i]) << rcRange << " limit " << limit;
        }
    }
}

// Calls Stroke directly, without Grow, with values outside the range as well as inside: 2.0 is
// clamped to 1.0, and a circular -3.75 becomes -2.75 and then -0.75.
TEST_F(Growth, StrokeFromOutsideNormalisesItsValue)
{
    const struct {
        float value;
        int32_t depth;
        bool circular;
    } cases[] = {{2.0f, 1, false}, {1.05f, 1, true}, {1.5f, 2, true}, {0.5f, 3, false}, {0.05f, 1, false},
                 {-3.75f, 1, true}, {1.02f, 5, true}};
    for (const auto& c : cases) {
        options.circular = c.circular;
        cWorm fast = MakeWorm(20, 20, 5, 0.75f);
        cWorm slow = MakeWorm(20, 20, 5, 0.75f);
        const uint32_t start = random.State();
        const int64_t visits = fast.Stroke(Pass(), c.value, 3, 4, c.depth, 1, 0, kGenerationValues);
        const uint32_t fastState = random.State();
        random = RandomSource::AtState(start);
        // Carries the limit into the recursion and collects the number of values laid, which is
        // read from it afterwards.
        reference::Tree tree{kGenerationValues};
        reference::Stroke({random, options}, slow, c.value, 3, 4, c.depth, 1, 0, tree);
        EXPECT_EQ(visits, tree.visits) << c.value;
        EXPECT_EQ(fastState, random.State()) << c.value;
        for (int64_t i = 0; i < fast.CellCount(); ++i)
            ASSERT_EQ(fast.cells[i], slow.cells[i]) << c.value;
    }
}

// Length 2147483647: after the first branchings each living child runs straight for about
// 2^31 steps round the torus, so the limit cuts such a run, and every value laid on it
// beyond the first limit costs one draw, its step's.
TEST_F(Growth, LongStraightStrokesStopAtTheLimit)
{
    const uint32_t start = random.State();
    uint64_t draws[2];
    for (int64_t k : {0, 1}) {
        const int64_t limit = 1'000'000 * (k + 1);
        cWorm w = MakeWorm(110, 110, 2147483647, 1.0f);
        // Both runs start from the same state, so the longer one repeats the shorter one and then
        // goes on.
        random = RandomSource::AtState(start);
        EXPECT_EQ(w.Grow(Pass(), nothingKept, limit), limit);
        draws[k] = DrawsBetween(start, random.State());
    }
    // Subtracting cancels the draws of the early branchings, which both runs share, and leaves one
    // draw for each of the second million values.
    EXPECT_EQ(draws[1] - draws[0], 1'000'000u);
}
