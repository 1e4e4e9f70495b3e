#include <gtest/gtest.h>

#include <cmath>

#include "fakes.h"
#include "platform/errors.h"
#include "simulation/dance_setup.h"
#include "simulation/headings.h"
#include "simulation/worm_dance.h"

namespace {

uint32_t Advanced(uint32_t state, uint64_t draws)
{
    return RandomJump::Steps(draws).Apply(state);
}

DanceFields Fields(const char* nWorms, const char* side, const char* maxLength = "5", const char* rcRange = "0.75")
{
    return DanceFields{nWorms, side, maxLength, rcRange};
}

} // namespace

using SetUpAndGenerations = FreshStart;

TEST_F(SetUpAndGenerations, SetUpDrawsOncePerWormAndOncePerCell)
{
    const struct {
        const char* nWorms;
        const char* side;
        int cells;
    } cases[] = {{"1", "5", 110}, {"3", "7", 79}, {"0", "1", 553}, {"2", "553", 1}, {"4", "1", 553}};
    for (const auto& c : cases) {
        MemorySurface surface;
        const uint32_t before = gRandomState;
        auto dance = BuildDance(Fields(c.nWorms, c.side), surface);
        ASSERT_EQ(dance->rows, c.cells);
        ASSERT_EQ(dance->cols, c.cells);
        const uint64_t n = static_cast<uint64_t>(dance->nWorms);
        EXPECT_EQ(gRandomState, Advanced(before, n * (1 + uint64_t(c.cells) * c.cells))) << c.nWorms << " " << c.side;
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
        MemorySurface surface;
        const uint32_t before = gRandomState;
        try {
            BuildDance(c.fields, surface);
            ADD_FAILURE() << c.message << " was not raised";
        } catch (const AppError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(gRandomState, before) << c.message;
    }
}

TEST_F(SetUpAndGenerations, FadeDividesEveryCell)
{
    MemorySurface surface;
    auto dance = BuildDance(Fields("2", "50"), surface);
    const auto fill = [&](float v) {
        for (int k = 0; k < 2; ++k)
            dance->worms[k].cells.Fill(v);
    };
    const struct {
        const char* factor;
        float start;
        std::vector<float> after;
    } cases[] = {
        {"1", 0.7f, {0.7f, 0.7f}},
        {"1.5", 1.0f, {1.0f / 1.5f, (1.0f / 1.5f) / 1.5f, ((1.0f / 1.5f) / 1.5f) / 1.5f}},
        {"0", 0.7f, {0.7f, 0.7f}},
        {"-0", 0.7f, {0.7f}},
        {"1e-50", 0.7f, {0.7f}},     // rounds to 0 in single precision: no fading
        {"-1", 0.5f, {-0.5f, 0.5f}},
        {"0.5", 0.25f, {0.5f, 1.0f, 2.0f}},
    };
    for (const auto& c : cases) {
        options.fadeFactor = c.factor;
        fill(c.start);
        for (float want : c.after) {
            dance->Fade();
            for (int k = 0; k < 2; ++k)
                for (int64_t i = 0; i < dance->worms[k].CellCount(); ++i)
                    ASSERT_EQ(dance->worms[k].cells[i], want) << c.factor;
        }
    }
    EXPECT_FLOAT_EQ(1.0f / 1.5f / 1.5f / 1.5f, 8.0f / 27.0f);
}

TEST_F(SetUpAndGenerations, FadeRefusalsChangeNoCell)
{
    MemorySurface surface;
    auto dance = BuildDance(Fields("1", "50"), surface);
    dance->worms[0].cells.Fill(0.5f);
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
            dance->Fade();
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
    options.fadeFactor = "0.5";
    // Positions at the edges of the blocks the fading works in, and at the grids' ends.
    for (int64_t at : {int64_t{0}, int64_t{1}, int64_t{255}, int64_t{256}, int64_t{257}, int64_t{12099}}) {
        MemorySurface surface;
        auto dance = BuildDance(Fields("2", "5"), surface);   // 110 x 110 cells per worm
        for (int k = 0; k < 2; ++k)
            dance->worms[k].cells.Fill(1.0f);
        dance->worms[1].cells.Set(at, -3e38f);
        EXPECT_THROW(dance->Fade(), FloatOverflow);
        for (int64_t i = 0; i < 12100; ++i)
            ASSERT_EQ(dance->worms[0].cells[i], 2.0f);
        for (int64_t i = 0; i < 12100; ++i) {
            const float want = i < at ? 2.0f : (i == at ? -3e38f : 1.0f);
            ASSERT_EQ(dance->worms[1].cells[i], want) << "cell " << i << ", overflow at " << at;
        }
    }
}

TEST_F(SetUpAndGenerations, EmptyDanceStillReadsTheFadeFactor)
{
    MemorySurface surface;
    auto dance = BuildDance(Fields("0", "5"), surface);
    const uint32_t before = gRandomState;
    dance->NextGeneration();
    EXPECT_EQ(gRandomState, before);
    options.fadeFactor = "x";
    EXPECT_THROW(dance->Fade(), ConversionError);
}

TEST_F(SetUpAndGenerations, GenerationsGrowEveryWormInOrder)
{
    MemorySurface surface;
    auto dance = BuildDance(Fields("3", "5"), surface);
    auto copy = BuildDance(Fields("3", "5"), surface);   // same grids, later draws
    const uint32_t before = gRandomState;
    dance->NextGeneration();
    const uint32_t after = gRandomState;
    gRandomState = before;
    for (int k = 0; k < 3; ++k)
        copy->worms[k].Grow();
    EXPECT_EQ(gRandomState, after);
    for (int k = 0; k < 3; ++k)
        for (int64_t i = 0; i < copy->worms[k].CellCount(); ++i)
            ASSERT_EQ(dance->worms[k].cells[i], copy->worms[k].cells[i]);
}

TEST_F(SetUpAndGenerations, LengthZeroFailsTheFirstWormsTree)
{
    MemorySurface surface;
    auto dance = BuildDance(Fields("2", "5", "0"), surface);
    EXPECT_THROW(dance->NextGeneration(), DivisionByZero);
    EXPECT_EQ(dance->worms[0].Cell(55, 55), 1.0f);
    EXPECT_EQ(dance->worms[1].Cell(55, 55), 0.0f);
}

// The heading rule as written, pair by pair, against the generation's shortcut.
TEST_F(SetUpAndGenerations, HeadingsFollowThePairRule)
{
    for (bool wormhate : {false, true}) {
        options.wormhate = wormhate;
        MemorySurface surface;
        // Enough worms that headings settle and the generation's shortcut is used.
        constexpr int kWorms = 120;
        auto dance = BuildDance(Fields("120", "50", "5", "0"), surface);
        std::vector<float> headings;
        for (int k = 0; k < kWorms; ++k)
            headings.push_back(dance->worms[k].heading);
        for (int generation = 0; generation < 3; ++generation) {
            for (int k = 0; k < kWorms; ++k) {
                for (int j = 0; j < k; ++j) {
                    const auto [forLater, forEarlier] = HeadingAngles(0.0f, 0.0f, wormhate);
                    headings[k] = TurnHeading(headings[k], forLater);
                    headings[j] = TurnHeading(headings[j], forEarlier);
                }
            }
            dance->NextGeneration();
            for (int k = 0; k < kWorms; ++k)
                ASSERT_EQ(dance->worms[k].heading, headings[k]) << wormhate << " worm " << k;
        }
    }
}

TEST(HeadingAngles, QuadrantsAndWormhate)
{
    constexpr double kPi = 3.141592653589793;
    const struct {
        float dx, dy;
        bool hate;
        double later;
    } cases[] = {
        {0, 0, false, std::fmod(kPi / 4 + 2 * kPi, 2 * kPi)},
        {0, -1, false, std::fmod(-kPi / 4 + 2 * kPi, 2 * kPi)},
        {1, 1, false, std::fmod(std::atan(1.0) + 2 * kPi, 2 * kPi)},
        {-1, 1, false, std::fmod(std::atan(-1.0) + kPi + 2 * kPi, 2 * kPi)},
        {0, 0, true, std::fmod(kPi / 4 + kPi + 2 * kPi, 2 * kPi)},
    };
    for (const auto& c : cases) {
        const auto [later, earlier] = HeadingAngles(c.dx, c.dy, c.hate);
        EXPECT_EQ(later, c.later);
        EXPECT_EQ(earlier, std::fmod(c.later - kPi, 2 * kPi));
    }
}
