// The region of a worm's cells: the box outside which every cell is +0.0. Each writer
// keeps it true, and a tree's reach, worked out before it grows, holds every cell it lays.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "fakes.h"
#include "platform/errors.h"
#include "platform/row_pool.h"
#include "simulation/cell_grid.h"
#include "simulation/dance_setup.h"
#include "simulation/stroke_reach.h"
#include "simulation/strongest_values.h"
#include "simulation/worm.h"

namespace {

// A limit no tree of these cases reaches.
constexpr int64_t kTreeLimit = int64_t{1} << 20;

// Every cell outside the region holds Outside(), and its memory a zero: a value that landed
// outside the region would show there.
bool RegionHolds(const CellGrid& cells)
{
    for (int32_t r = 0; r < cells.Rows(); ++r) {
        for (int32_t c = 0; c < cells.Cols(); ++c) {
            if (cells.InRegion(r, c))
                continue;
            const uint32_t memory = std::bit_cast<uint32_t>(cells.Row(r)[c]);
            if ((memory & 0x7FFFFFFFu) != 0u || std::bit_cast<uint32_t>(cells.At(r, c)) != std::bit_cast<uint32_t>(cells.Outside()))
                return false;
        }
    }
    return (std::bit_cast<uint32_t>(cells.Outside()) & 0x7FFFFFFFu) == 0u;
}

} // namespace

using CellRegion = FreshStart;

TEST_F(CellRegion, WritersKeepTheRegionTrue)
{
    CellGrid cells;
    cells.Allocate(7, 9);
    EXPECT_TRUE(cells.Region().Empty());
    EXPECT_TRUE(RegionHolds(cells)) << "a new grid is all +0.0";
    cells.Set(3, 4, 0.0f);
    EXPECT_TRUE(cells.Region().Empty()) << "+0.0 needs no region";
    cells.Set(3, 4, -0.0f);
    EXPECT_EQ(cells.Region(), (CellBox{3, 4, 4, 5}));
    cells.Set(int64_t{6 * 9 + 1}, 0.5f);
    EXPECT_EQ(cells.Region(), (CellBox{3, 7, 1, 5}));
    cells.Widen({-5, 2, 7, 30});
    EXPECT_EQ(cells.Region(), (CellBox{0, 7, 1, 9})) << "cut to the grid";
    EXPECT_TRUE(RegionHolds(cells));

    cells.Clear();
    EXPECT_TRUE(cells.Region().Empty());
    EXPECT_TRUE(RegionHolds(cells)) << "cleared where it was written";

    cells.Fill(0.25f);
    EXPECT_EQ(cells.Region(), CellBox::Whole(7, 9));
    cells.Fill(0.0f);
    EXPECT_TRUE(cells.Region().Empty());

    cells.Clear();
    EXPECT_TRUE(cells.Region().Empty());
    for (int64_t i = 0; i < cells.Count(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(cells[i]), 0u) << "cleared: cell " << i;
    cells.Set(2, 2, 1.0f);
    cells.AllowDivisionBy(1.5f);
    EXPECT_EQ(cells.Region(), (CellBox{2, 3, 2, 3}));
    EXPECT_EQ(std::bit_cast<uint32_t>(cells.Outside()), 0u);
    // +0.0 / -1.5 is -0.0: the cells outside the region all turn so, without a write.
    cells.AllowDivisionBy(-1.5f);
    EXPECT_EQ(cells.Region(), (CellBox{2, 3, 2, 3}));
    EXPECT_EQ(std::bit_cast<uint32_t>(cells.At(5, 5)), 0x80000000u);
    // The cells a widening takes in hold -0.0 in memory too, and writing -0.0 outside
    // the region needs no widening.
    cells.Widen({4, 5, 2, 4});
    EXPECT_EQ(std::bit_cast<uint32_t>(cells.Row(3)[3]), 0x80000000u);
    cells.Set(6, 8, -0.0f);
    EXPECT_EQ(cells.Region(), (CellBox{2, 5, 2, 4}));
    EXPECT_TRUE(RegionHolds(cells));
    cells.AllowDivisionBy(-1.5f);
    EXPECT_EQ(std::bit_cast<uint32_t>(cells.At(6, 8)), 0u);
    // Between -1 and 0 a fade may stop part-way, leaving zeros of both signs.
    cells.AllowDivisionBy(-0.5f);
    EXPECT_EQ(cells.Region(), CellBox::Whole(7, 9));
}

// With the defaults at Pixel size 1, values 0.75^k live for 9 levels of 5 steps: the trees
// stay within 40 cells of the start cell (276, 276), and so does the region.
TEST_F(CellRegion, DefaultTreesKeepToABoxAroundTheStart)
{
    CountingSurface surface;
    auto dance = BuildDance(DanceFields{"3", "1", "5", "0.75"}, surface);
    for (int g = 0; g < 5; ++g)
        dance->NextGeneration(Pass());
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(dance->worms[k].cells.Region(), (CellBox{236, 317, 236, 317}));
        EXPECT_TRUE(RegionHolds(dance->worms[k].cells));
    }
}

// Trees from outside and at the edges of what the walk allows: every value laid lies in
// the reach worked out before, and where the reach cannot be bounded it is the grid.
TEST_F(CellRegion, EveryTreeStaysInItsReach)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    const struct {
        int32_t size, maxLength;
        float rcRange, value;
        int32_t r, c, depth;
        int64_t budget;
        bool boundaries, circular;
        bool whole;   // the reach is the whole grid
    } cases[] = {
        {110, 5, 0.75f, 1.0f, 55, 55, 5, kTreeLimit, false, false, false},
        {110, 5, 0.75f, 1.0f, 3, 100, 5, kTreeLimit, true, false, false},    // clamped at the edge
        {110, 5, 0.75f, 1.0f, 3, 100, 5, kTreeLimit, false, false, true},    // wraps round both ways
        {110, 5, 0.9f, 1.0f, 55, 55, 5, kTreeLimit, false, false, true},     // 0.9^21: 105 cells out
        {110, 5, 0.75f, 1.0f, 55, 55, 5, kTreeLimit, false, true, false},    // Circular dies out too
        {110, 3, 1.3f, 1.0f, 55, 55, 3, 20000, false, true, true},                  // Circular never dies
        {110, 3, -0.75f, 1.0f, 55, 55, 3, 20000, false, true, true},                // nor with a negative multiplier
        {110, 5, 1.0f, 1.0f, 55, 55, 5, 20000, true, false, true},                  // endless
        {110, 5, 2.0f, 1.0f, 55, 55, 5, 30, false, false, false},                   // endless, but a small budget
        {110, 5, 0.75f, 2.0f, 20, 30, 3, kTreeLimit, true, false, false},    // normalised on the way
        {110, 5, 0.75f, 1.05f, 20, 30, 3, kTreeLimit, false, true, false},   // wraps to 0.05 and dies
        {110, 7, 0.85f, 1.0f, 55, 55, kMax - 20, 20000, false, false, true},        // the depth counter wraps
        {110, 2147483647, 0.75f, 1.0f, 55, 55, 2147483647, 20000, false, false, true},
        {110, -2147483647 - 1, 0.75f, 1.0f, 55, 55, 0, 20000, true, false, true},
        {110, -5, 0.75f, 1.0f, 55, 55, -5, kTreeLimit, false, false, false},
        {1, 5, 0.8f, 1.0f, 0, 0, 5, kTreeLimit, false, false, true},
        {110, 5, 0.05f, 0.5f, 55, 55, 4, kTreeLimit, false, false, false},
    };
    for (const auto& c : cases) {
        options.boundaries = c.boundaries;
        options.circular = c.circular;
        cWorm w = MakeWorm(c.size, c.size, c.maxLength, c.rcRange);
        const CellBox reach = StrokeReach(w, c.value, c.r, c.c, c.depth, c.budget, c.boundaries, c.circular);
        w.Stroke(Pass(), c.value, c.r, c.c, c.depth, 1, -1, c.budget);
        EXPECT_TRUE(RegionHolds(w.cells)) << "case of Length " << c.maxLength << " at " << c.r << "," << c.c;
        EXPECT_TRUE(reach.Contains(w.cells.Region())) << "case of Length " << c.maxLength;
        EXPECT_EQ(reach == w.cells.Whole(), c.whole) << "case of Length " << c.maxLength << " at " << c.r << "," << c.c;
    }
}

TEST_F(CellRegion, LengthZeroReachesTheFirstCell)
{
    cWorm w = MakeWorm(110, 110, 0, 0.75f);
    EXPECT_THROW(w.Grow(Pass(), nothingKept, kTreeLimit), DivisionByZero);
    EXPECT_EQ(w.cells.Region(), (CellBox{55, 56, 55, 56}));
    EXPECT_TRUE(RegionHolds(w.cells));
}

// The strongest values gathered worm by worm, whose box widens each way as worms of other
// regions come (its values moved along), on one thread and split finely on two: every
// cell the largest of +0.0 and the worms' values, bit for bit, as painting takes it.
TEST(StrongestValues, GatherTheLargestValueWhateverTheRegions)
{
    constexpr int32_t kRows = 10;
    constexpr int32_t kCols = 12;
    cWorm worms[4];
    for (cWorm& w : worms)
        w.cells.Allocate(kRows, kCols);
    worms[0].cells.Set(4, 5, 0.5f);
    worms[0].cells.Set(5, 6, -0.25f);
    worms[1].cells.Set(2, 8, 0.75f);
    worms[1].cells.Set(4, 5, 0.5f);
    worms[1].cells.Set(5, 6, -0.0f);
    worms[2].cells.Set(9, 0, 1.5f);
    worms[2].cells.Set(4, 5, 0.625f);
    worms[3].cells.Fill(-1.0f);   // a whole grid below every zero
    CellBox regions;
    for (const cWorm& w : worms)
        regions = regions.Union(w.cells.Region());

    for (const auto& [threads, workPerPart] : {std::pair{1, RowPool::kDefaultWorkPerPart}, std::pair{2, int64_t{1}}}) {
        for (int32_t together : {1, 2, 4}) {
            RowPool pool(threads, workPerPart);
            StrongestValues strongest;
            strongest.Begin();
            for (int32_t k = 0; k < 4; k += together)
                strongest.Take(worms + k, std::min<int32_t>(together, 4 - k), pool);
            ASSERT_EQ(strongest.Box(), regions);
            for (int32_t r = regions.rowBegin; r < regions.rowEnd; ++r) {
                for (int32_t c = regions.colBegin; c < regions.colEnd; ++c) {
                    float x = 0.0f;
                    for (const cWorm& w : worms)
                        x = w.Cell(r, c) > x ? w.Cell(r, c) : x;
                    ASSERT_EQ(std::bit_cast<uint32_t>(strongest.Row(r)[c - regions.colBegin]), std::bit_cast<uint32_t>(x))
                        << "cell " << r << "," << c << ", " << together << " worms at a time on " << threads << " threads";
                }
            }
        }
    }
}
