/*
 * Checks how a dance is built from field texts, fades and grows, and how headings and growth
 * limits are worked out. The shared random source is the main measuring tool: a test notes its
 * state, runs a step, and compares the state reached with a counted number of draws or with a
 * replay from the same state. The options are shared too, and the fade factor is set there as text
 * before each fade. Results are compared exactly, bit for bit where floats are concerned, so
 * changing the order of draws, divisions or roundings breaks a test even when the values stay
 * close.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fakes.h"
#include "picture/dance_session.h"
#include "pass_inputs.h"
#include "platform/errors.h"
#include "reference_model.h"
#include "simulation/dance_setup.h"
#include "simulation/growth_budget.h"
#include "simulation/headings.h"
#include "simulation/worm_dance.h"

namespace {

// Works out the state that the given number of draws leads to without drawing from any source, so
// a test can state an exact count of draws as an expected state.
uint32_t Advanced(uint32_t state, uint64_t draws)
{
    return RandomJump::Steps(draws).Apply(state);
}

// Takes the fields as texts because reading them is part of what is tested; a case spells out
// Length and * lastVal where they matter to it.
DanceFields Fields(const char* nWorms, const char* side, const char* maxLength = "5", const char* rcRange = "0.75")
{
    return DanceFields{nWorms, side, maxLength, rcRange};
}

} // namespace

using SetUpAndGenerations = FreshStart;

TEST_F(SetUpAndGenerations, SetUpDrawsOncePerWormAndOncePerCell)
{
    // The cell count is 553 divided by Pixel size, rounded down: 553 / 5 = 110 and 553 / 7 = 79.
    // The sizes 1 and 553 are the two ends of the accepted range.
    const struct {
        const char* nWorms;
        const char* side;
        int cells;
    } cases[] = {{"1", "5", 110}, {"3", "7", 79}, {"0", "1", 553}, {"2", "553", 1}, {"4", "1", 553}};
    for (const auto& c : cases) {
        CountingSurface surface;
        const uint32_t before = random.State();
        auto dance = BuildDance(Fields(c.nWorms, c.side), surface);
        ASSERT_EQ(dance->rows, c.cells);
        ASSERT_EQ(dance->cols, c.cells);
        const uint64_t n = static_cast<uint64_t>(dance->nWorms);
        // Three worms at Pixel size 7 take 3 * (1 + 79 * 79) = 18726 draws, and no worms take
        // none. The product is formed in 64 bits.
        EXPECT_EQ(random.State(), Advanced(before, n * (1 + uint64_t(c.cells) * c.cells))) << c.nWorms << " " << c.side;
        // The cells are all 0 after set-up although a draw was made for each, so the source's
        // state is the one trace of those draws. Skipping them would leave the grids alike and
        // shift every later draw.
        for (int32_t k = 0; k < dance->nWorms; ++k) {
            const cWorm& w = dance->worms[k];
            EXPECT_EQ(w.startRow, c.cells / 2);
            EXPECT_EQ(w.startValue, 1.0f);
            for (int64_t i = 0; i < w.CellCount(); ++i)
                ASSERT_EQ(w.cells[i], 0.0f);
        }
    }
}

TEST_F(SetUpAndGenerations, RefusalsBuildNothingAndDrawNothing)
{
    // The texts fail at different stages: some cannot be read, 1e39 reads as a number but is too
    // large for single precision, and others are out of range. The last row has three bad fields
    // and expects the message about N worms, which fixes which field is reported first.
    const struct {
        DanceFields fields;
        const char* message;
    } cases[] = {
        {Fields("x", "5"), "'x' is not a valid integer value"},
        {Fields("1", "5 "), "'5 ' is not a valid integer value"},
        {Fields("1", "5", "5.0"), "'5.0' is not a valid integer value"},
        {Fields("1", "5", "5", "0,75"), "'0,75' is not a valid floating point value"},
        {Fields("1", "5", "5", "1e39"), "Floating point overflow"},
        {Fields("1", "0"), "Division by zero"},
        {Fields("-1", "5"), "N worms must be 0 or more, not -1"},
        {Fields("1", "-2"), "Pixel size must be from 1 to 553, not -2"},
        {Fields("1", "554"), "Pixel size must be from 1 to 553, not 554"},
        {Fields("2147483647", "1"), "Not enough memory for 2147483647 worms of 553 \u00d7 553 cells"},
        {Fields("x", "0", "y"), "'x' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        CountingSurface surface;
        const uint32_t before = random.State();
        try {
            BuildDance(c.fields, surface);
            ADD_FAILURE() << c.message << " was not raised";
        } catch (const AppError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // A refusal must leave the source where it was, or a mistyped field would change the dance
        // that is built after it.
        EXPECT_EQ(random.State(), before) << c.message;
    }
}

TEST_F(SetUpAndGenerations, FadeDividesEveryCell)
{
    CountingSurface surface;
    auto dance = BuildDance(Fields("2", "50"), surface);
    // Gives every cell of both worms the same value, so each case starts afresh from grids that
    // the case before has changed.
    const auto fill = [&](float v) {
        for (int k = 0; k < 2; ++k)
            dance->worms[k].cells.Fill(v);
    };
    // Each entry of `after` is the value following one more fade of the same grid, so roundings
    // add up: the second value for 1.5 is the rounded 2/3 divided by 1.5. A factor of 0 leaves the
    // cells alone instead of dividing by it, and this is decided after rounding to single, as
    // 1e-50 shows.
    const struct {
        const char* factor;
        float start;
        std::vector<float> after;
    } cases[] = {
        {"1", 0.7f, {0.7f, 0.7f}},
        {"1.5", 1.0f, {0x1.555556p-1f, 0x1.c71c72p-2f, 0x1.2f684cp-2f}},   // 2/3, 4/9, 8/27
        {"0", 0.7f, {0.7f, 0.7f}},
        {"-0", 0.7f, {0.7f}},
        {"1e-50", 0.7f, {0.7f}},     // rounds to 0 in single precision: no fading
        {"-1", 0.5f, {-0.5f, 0.5f}},
        {"0.5", 0.25f, {0.5f, 1.0f, 2.0f}},
    };
    for (const auto& c : cases) {
        // The factor is changed after the dance is built, so this also relies on the text being
        // read at the time of the fade.
        options.fadeFactor = c.factor;
        fill(c.start);
        for (float want : c.after) {
            Fade(*dance);
            for (int k = 0; k < 2; ++k)
                for (int64_t i = 0; i < dance->worms[k].CellCount(); ++i)
                    ASSERT_EQ(dance->worms[k].cells[i], want) << c.factor;
        }
    }
}

TEST_F(SetUpAndGenerations, FadeRefusalsChangeNoCell)
{
    CountingSurface surface;
    auto dance = BuildDance(Fields("1", "50"), surface);
    dance->worms[0].cells.Fill(0.5f);
    // 1e5000 is beyond even the extended format and is refused as text, while 1e39 fits there and
    // fails on the later rounding to single, hence the two kinds of message.
    const struct {
        const char* factor;
        const char* message;
    } cases[] = {
        {"abc", "'abc' is not a valid floating point value"},
        {"1,5", "'1,5' is not a valid floating point value"},
        {"1e5000", "'1e5000' is not a valid floating point value"},
        {"1e39", "Floating point overflow"},
        {"-1e39", "Floating point overflow"},
    };
    for (const auto& c : cases) {
        options.fadeFactor = c.factor;
        try {
            Fade(*dance);
            ADD_FAILURE() << c.factor;
        } catch (const AppError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        for (int64_t i = 0; i < dance->worms[0].CellCount(); ++i)
            ASSERT_EQ(dance->worms[0].cells[i], 0.5f);
    }
}

TEST_F(SetUpAndGenerations, FadeOverflowStopsAtTheCellThatOverflows)
{
    // Dividing by 0.5 doubles a cell: 1 becomes 2, while -3e38 would become -6e38, past single's
    // limit of about 3.4e38.
    options.fadeFactor = "0.5";
    // Positions at the edges of the blocks the fading works in, and at the grids' ends.
    for (int64_t at : {int64_t{0}, int64_t{1}, int64_t{255}, int64_t{256}, int64_t{257}, int64_t{12099}}) {
        CountingSurface surface;
        auto dance = BuildDance(Fields("2", "5"), surface);   // 110 x 110 cells per worm
        for (int k = 0; k < 2; ++k)
            dance->worms[k].cells.Fill(1.0f);
        dance->worms[1].cells.Set(at, -3e38f);
        EXPECT_THROW(Fade(*dance), FloatOverflow);
        // Worms fade in index order, so the first is finished before the second one's overflow is
        // met.
        for (int64_t i = 0; i < 12100; ++i)
            ASSERT_EQ(dance->worms[0].cells[i], 2.0f);
        for (int64_t i = 0; i < 12100; ++i) {
            // The cells before the overflow keep their new value, the overflowing cell keeps its
            // old one, and those after it are not reached. A fade that works in blocks must still
            // stop at this exact cell.
            const float want = i < at ? 2.0f : (i == at ? -3e38f : 1.0f);
            ASSERT_EQ(dance->worms[1].cells[i], want) << "cell " << i << ", overflow at " << at;
        }
    }
}

TEST_F(SetUpAndGenerations, EmptyDanceStillReadsTheFadeFactor)
{
    CountingSurface surface;
    auto dance = BuildDance(Fields("0", "5"), surface);
    const uint32_t before = random.State();
    dance->NextGeneration(Pass());
    EXPECT_EQ(random.State(), before);
    options.fadeFactor = "x";
    EXPECT_THROW(Fade(*dance), ConversionError);
}

TEST_F(SetUpAndGenerations, GenerationsGrowEveryWormInOrder)
{
    CountingSurface surface;
    auto dance = BuildDance(Fields("3", "5"), surface);
    auto copy = BuildDance(Fields("3", "5"), surface);   // same grids, later draws
    const uint32_t before = random.State();
    dance->NextGeneration(Pass());
    const uint32_t after = random.State();
    // Rewinds the source to where the generation began, so that growing the worms by hand meets
    // the same draws. The end state has to be noted before this.
    random = RandomSource::AtState(before);
    // Every tree gets the same large limit here, so the two dances agree as long as no tree is
    // long enough to be cut.
    for (int k = 0; k < 3; ++k)
        copy->worms[k].Grow(Pass(), nothingKept, kGenerationValues);
    EXPECT_EQ(random.State(), after);
    for (int k = 0; k < 3; ++k)
        for (int64_t i = 0; i < copy->worms[k].CellCount(); ++i)
            ASSERT_EQ(dance->worms[k].cells[i], copy->worms[k].cells[i]);
}

TEST_F(SetUpAndGenerations, LengthZeroFailsTheFirstWormsTree)
{
    CountingSurface surface;
    auto dance = BuildDance(Fields("2", "5", "0"), surface);
    // The start cell, row and column 55 of 110, is laid with 1.0 before the division by Length
    // fails. The exception ends the generation there, so the second worm's start cell is still 0.
    EXPECT_THROW(dance->NextGeneration(Pass()), DivisionByZero);
    EXPECT_EQ(dance->worms[0].Cell(55, 55), 1.0f);
    EXPECT_EQ(dance->worms[1].Cell(55, 55), 0.0f);
}

// The heading rule as the Parts give it, pair by pair with the general angle, against the
// generation's linear shortcut.
TEST_F(SetUpAndGenerations, HeadingsFollowThePairRule)
{
    constexpr double kPi = 3.141592653589793;
    constexpr double kTwoPi = 6.283185307179586;
    // Turns both worms of a pair, the later one first. Each new heading is the mean of the old
    // heading and the pair's angle, computed in double and stored as a float, so the order of
    // turns affects the rounding.
    const auto turnPair = [&](cWorm& earlier, cWorm& later, bool wormhate) {
        const float dx = static_cast<float>(earlier.startRow) - static_cast<float>(later.startRow);
        const float dy = static_cast<float>(earlier.startCol) - static_cast<float>(later.startCol);
        double a;
        // With equal rows the quotient dy / dx does not exist, so a fixed angle of pi/4 or -pi/4
        // stands in for it.
        if (dx == 0.0f)
            a = dy >= 0.0f ? kPi / 4 : -kPi / 4;
        else
            a = std::atan(static_cast<double>(dy) / static_cast<double>(dx)) + (dx < 0.0f ? kPi : 0.0);
        if (wormhate)
            a += kPi;
        // Adding a full turn first makes the angle positive, since fmod keeps the sign of its
        // first argument: -pi/4 becomes 7 pi/4.
        a = std::fmod(a + kTwoPi, kTwoPi);
        later.heading = static_cast<float>((static_cast<double>(later.heading) + a) * 0.5);
        a = std::fmod(a - kPi, kTwoPi);
        earlier.heading = static_cast<float>((static_cast<double>(earlier.heading) + a) * 0.5);
    };
    for (bool wormhate : {false, true}) {
        options.wormhate = wormhate;
        CountingSurface surface;
        // Enough worms that the headings settle, and the turns after that change nothing.
        constexpr int kWorms = 120;
        auto dance = BuildDance(Fields("120", "50", "5", "0"), surface);
        auto model = BuildDance(Fields("120", "50", "5", "0"), surface);
        // The model was built second, from later draws, so it takes over the dance's headings to
        // start level with it.
        for (int k = 0; k < kWorms; ++k)
            model->worms[k].heading = dance->worms[k].heading;
        for (int generation = 0; generation < 3; ++generation) {
            // Every worm is paired with all those before it, 120 * 119 / 2 = 7140 pairs in a
            // generation. The turns make no draws, so they do not disturb the dance's own growth.
            for (int k = 0; k < kWorms; ++k)
                for (int j = 0; j < k; ++j)
                    turnPair(model->worms[j], model->worms[k], wormhate);
            dance->NextGeneration(Pass());
            for (int k = 0; k < kWorms; ++k)
                ASSERT_EQ(dance->worms[k].heading, model->worms[k].heading) << wormhate << " worm " << k;
        }
    }
}

TEST(HeadingAngles, SharedStartCell)
{
    // dx = dy = 0 gives pi/4; "Wormhate" adds pi; the earlier worm's angle is a - pi,
    // which fmod leaves negative.
    const struct {
        bool wormhate;
        double later, earlier;
    } cases[] = {
        {false, 0x1.921fb54442d18p-1, -0x1.2d97c7f3321d2p+1},   // pi/4, -3 pi/4
        {true, 0x1.f6a7a2955386p+1, 0x1.921fb54442d2p-1},       // 5 pi/4, pi/4 (rounded)
    };
    for (const auto& c : cases) {
        const SharedStartAngles angles = AnglesOfSharedStart(c.wormhate);
        // The comparison of doubles is exact, so with Wormhate the earlier angle has to carry the
        // rounding left by adding pi and taking it away again.
        EXPECT_EQ(angles.forLater, c.later) << c.wormhate;
        EXPECT_EQ(angles.forEarlier, c.earlier) << c.wormhate;
    }
}

// The rule of the growth bound with fixed numbers: each tree in turn may lay what is left
// less kTreeFloor for every later tree, at least kTreeFloor, at most what is left.
TEST(GrowthBudget, TreesTakeWhatIsLeftLessAFloorForEachLaterTree)
{
    constexpr int64_t kAll = -1;   // the tree lays its whole limit
    // In the second row the first tree may lay 100000 - 3 * 4096 = 87712 and does, leaving 12288.
    // The next may lay 12288 - 2 * 4096 = 4096 but lays 10, so the third gets 12278 - 4096 = 8182.
    // In the third row the budget cannot cover the floors, and the last tree gets 0.
    const struct {
        int64_t budget;
        int32_t trees;
        std::vector<int64_t> laid;
        std::vector<int64_t> limits;
    } cases[] = {
        {33554432, 1, {kAll}, {33554432}},
        {100000, 4, {kAll, 10, kAll, kAll}, {87712, 4096, 8182, 4096}},
        {10000, 4, {kAll, kAll, kAll, kAll}, {4096, 4096, 1808, 0}},
        {10000, 3, {100, 200, kAll}, {4096, 5804, 9700}},
        {20971520, 1000, {kAll, kAll, 7}, {16879616, 4096, 4096}},
        {20971520, 1000, {5, 7}, {16879616, 16883707}},
        {0, 2, {kAll, kAll}, {0, 0}},
    };
    for (const auto& c : cases) {
        GrowthBudget budget(c.trees, c.budget);
        for (std::size_t k = 0; k < c.laid.size(); ++k) {
            const int64_t limit = budget.NextTreeLimit();
            EXPECT_EQ(limit, c.limits[k]) << "budget " << c.budget << ", tree " << k;
            // What a tree laid has to be spent before the next limit is asked for, since that
            // limit depends on what is left.
            budget.Spend(c.laid[k] == kAll ? limit : c.laid[k]);
        }
    }
}

TEST(GrowthBudget, GenerationBudgetByLength)
{
    // The budget grows by 6291456 for each unit of Length up to a ceiling of 20971520, which 4
    // units would pass. The sign does not count, and 0 is treated as 1. INT32_MIN is included
    // because its magnitude does not fit in 32 bits.
    const struct {
        int32_t length;
        int64_t values;
    } cases[] = {
        {1, 6291456}, {2, 12582912}, {3, 18874368}, {4, 20971520}, {5, 20971520}, {553, 20971520},
        {-2, 12582912}, {0, 6291456}, {INT32_MIN, 20971520},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GenerationBudget(c.length), c.values) << c.length;
}

// The same parameters cut the same trees at the same draw, and where they are cut is
// where the literal model under the same rule cuts them.
TEST_F(SetUpAndGenerations, GrowthBoundCutsTheSameTreesAtTheSameDraw)
{
    constexpr int64_t kWhole = -1;   // the tree grows whole, below its limit
    const struct {
        // In the first row, 14000 - 2 * 4096 = 5808 goes to the first tree and the floor to the
        // other two. In the fourth, the first tree lays 1 value, so the second may lay 15999 - 2 *
        // 4096 = 7807.
        DanceFields fields;
        bool circular, boundaries;
        int64_t budget;
        std::vector<int64_t> laid;
    } cases[] = {
        {Fields("3", "5", "5", "1"), false, false, 14000, {5808, 4096, 4096}},
        {Fields("5", "50", "1", "2"), false, true, 12000, {4096, 4096, 3808, 0, 0}},
        {Fields("2", "5", "5", "-0.5"), true, false, 10000, {5904, 6}},
                // Trees that die out early leave what they did not lay to the later ones.
        {Fields("4", "553", "3", "1e30"), false, false, 16000, {1, 7807, 1, 8191}},
        {Fields("2", "5", "5", "0.75"), false, false, kGenerationValues, {kWhole, kWhole}},
        {Fields("3", "5", "5", "1.3"), true, true, 9000, {1, 4903, 4096}},
    };
    for (const auto& c : cases) {
        options.circular = c.circular;
        options.boundaries = c.boundaries;
        const uint32_t start = random.State();
        CountingSurface surface;
        uint32_t end[2];
        std::unique_ptr<cWormDance> grown[2];
        for (int run = 0; run < 2; ++run) {
            // The rewind comes before the dance is built, so both runs and the model repeat the
            // set-up draws as well as those of the growth.
            random = RandomSource::AtState(start);
            grown[run] = BuildDance(c.fields, surface);
            grown[run]->NextGeneration(Pass(), c.budget);
            end[run] = random.State();
        }
        random = RandomSource::AtState(start);
        auto model = BuildDance(c.fields, surface);
        const std::vector<int64_t> laid = reference::Generation({random, options}, *model, c.budget);
        const std::string label = c.fields.nWorms + " worms, * lastVal " + c.fields.rcRange;
        EXPECT_EQ(end[0], end[1]) << label;
        EXPECT_EQ(end[0], random.State()) << label;
        ASSERT_EQ(laid.size(), c.laid.size()) << label;
        for (std::size_t k = 0; k < laid.size(); ++k) {
            // No exact count is given for a whole tree; staying under the floor is enough to show
            // that its limit did not cut it.
            if (c.laid[k] == kWhole)
                EXPECT_LT(laid[k], kTreeFloor) << label << ", tree " << k;
            else
                EXPECT_EQ(laid[k], c.laid[k]) << label << ", tree " << k;
            for (int run = 0; run < 2; ++run)
                for (int64_t i = 0; i < model->worms[k].CellCount(); ++i)
                    ASSERT_EQ(grown[run]->worms[k].cells[i], model->worms[k].cells[i]) << label << ", tree " << k;
        }
    }
}

// A tick fades, then grows: with the defaults the start cell, laid with 1.0 in every
// generation, holds 1.0 after every tick; a cell laid with 0.75 for the first time holds
// 0.75 after its tick, and then, unless a stroke visits it again, 2/3, 4/9, 8/27 and
// 16/81 of that, each quotient rounded to single precision.
TEST_F(SetUpAndGenerations, TickFadesThenGrows)
{
    const float decay[] = {0.75f, 0.5f, 0x1.555556p-2f, 0x1.c71c72p-3f, 0x1.2f684cp-3f};
    constexpr int kTicks = 30;
    CountingSurface surface;
    DanceSession session(random, surface);
    session.Lines({}, options);
    const cWorm& w = session.Dance()->worms[0];
    // Copies the cells, because the reference to the worm sees each tick's changes in place.
    const auto grid = [&] {
        std::vector<float> cells(static_cast<std::size_t>(w.CellCount()));
        for (int64_t i = 0; i < w.CellCount(); ++i)
            cells[static_cast<std::size_t>(i)] = w.cells[i];
        return cells;
    };
    // Entry t holds the grid after tick t, and entry 0 the grid as Lines left it.
    std::vector<std::vector<float>> after{grid()};
    for (int t = 1; t <= kTicks; ++t) {
        session.Tick(options);
        // Growing before fading would leave 1 / 1.5 here instead of 1.
        EXPECT_EQ(w.Cell(55, 55), 1.0f) << "tick " << t;
        after.push_back(grid());
    }
    int fresh = 0;
    int decayed = 0;
    for (int t = 1; t + 4 <= kTicks; ++t) {
        for (std::size_t i = 0; i < after[t].size(); ++i) {
            // A cell counts as fresh when it held 0 before the tick and exactly 0.75 after it, so
            // neither an earlier stroke nor a second visit in the same tick has added to it.
            if (after[t - 1][i] != 0.0f || after[t][i] != decay[0])
                continue;
            ++fresh;
            bool untouched = true;
            for (int k = 1; k <= 4; ++k) {
                // A later visit only adds, so a cell never holds less than the decay.
                EXPECT_GE(after[t + k][i], decay[k]) << "cell " << i << ", tick " << t + k;
                untouched = untouched && after[t + k][i] == decay[k];
            }
            decayed += untouched;
        }
    }
    // Without these two checks the test would pass even if the loop had found no cell to follow.
    EXPECT_GT(fresh, 0);
    EXPECT_GT(decayed, 0);
}

// A tick works through its worms a block at a time, but a factor that could overflow a
// cell fades every worm before any tree grows: an overflow in a worm far beyond the first
// block leaves the worms before it faded, the rest as they were, no tree grown and no
// draw made, with nothing gathered for painting.
TEST_F(SetUpAndGenerations, TickOverflowInALaterWormGrowsNoTree)
{
    CountingSurface surface;
    auto dance = BuildDance(Fields("40", "2"), surface);   // 276 x 276 cells per worm
    // One generation gives the grids values other than 0, so that faded and unfaded cells can be
    // told apart.
    dance->NextGeneration(Pass());
    const int32_t late = 35;
    const int64_t at = dance->worms[late].CellIndex(dance->worms[late].startRow, dance->worms[late].startCol + 1);
    // 3e38 / 0.5 is out of single's range, and the cell lies inside the grid, so worm 35 has cells
    // on both sides of the overflow.
    dance->worms[late].cells.Set(at, 3e38f);
    std::vector<std::vector<float>> before(40);
    for (int32_t k = 0; k < 40; ++k)
        for (int64_t i = 0; i < dance->worms[k].CellCount(); ++i)
            before[k].push_back(dance->worms[k].cells[i]);
    const uint32_t state = random.State();
    StrongestValues strongest;
    EXPECT_THROW(dance->FadeAndGrow(0.5f, Pass(), &strongest), FloatOverflow);
    EXPECT_EQ(random.State(), state);
    EXPECT_FALSE(strongest.IsGathered());
    for (int32_t k = 0; k < 40; ++k) {
        for (int64_t i = 0; i < dance->worms[k].CellCount(); ++i) {
            const float was = before[k][static_cast<std::size_t>(i)];
            // Worms 0 to 34 are faded throughout, worm 35 up to the overflowing cell, and nothing
            // from there on. A grown tree would show up as a cell that differs from both its old
            // and its faded value.
            const bool faded = k < late || (k == late && i < at);
            ASSERT_EQ(dance->worms[k].cells[i], faded ? was / 0.5f : was) << "worm " << k << " cell " << i;
        }
    }
}
