// The screensaver's run policy over a dance session: a tick that fails starts a new dance,
// one that fails at a dance's first tick raises, a window smaller than one cell stays black
// until it grows, and a new size gets a new dance or, where none can begin, stays black.
// What it shows is checked against a session of the test's own, on a picture of the same
// size, drawing from a copy of the same random sequence.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fakes.h"
#include "picture/restarting_dance.h"
#include "platform/errors.h"
#include "raised.h"

namespace {

LinesFields Fields(const char* nWorms, const char* side, const char* interval = "40", bool single = false)
{
    return {DanceFields{nWorms, side, "5", "0.75"}, interval, single};
}

// A session on a picture of the screen's kind, as the policy should drive it.
struct ScreenSession {
    ScreenSession(RandomSource& random, int width, int height)
        : picture(width, height, kScreenGround), transposed(picture), session(random, transposed)
    {
    }
    PixelSurface picture;
    TransposedSurface transposed;
    DanceSession session;
};

const PixelPicture kBlack{};   // a picture no dance painted, which the window shows black

} // namespace

using Restarting = FreshStart;

// A tick that fails starts a new dance from the same fields, the random sequence going on
// (a failed tick draws nothing), so it is another dance; the new dance's first tick that
// fails raises, as the first dance's does.
TEST_F(Restarting, ATickThatFailsStartsANewDanceUnlessItIsTheDancesFirst)
{
    const LinesFields fields = Fields("3", "5");
    RandomSource ours = random;
    ScreenSession expected(ours, 120, 80);
    RestartingDance dance(random, fields, 120, 80, options);
    expected.session.Lines(fields, options);
    ASSERT_EQ(dance.Picture(), expected.picture.Picture());

    DanceOptions failing = options;
    failing.fadeFactor = "x";
    EXPECT_EQ(Raised([&] { dance.Tick(failing); }), "'x' is not a valid floating point value");
    EXPECT_EQ(dance.Picture(), expected.picture.Picture());
    EXPECT_EQ(random, ours);

    dance.Tick(options);
    expected.session.Tick(options);
    ASSERT_EQ(dance.Picture(), expected.picture.Picture());
    const PixelPicture beforeFailure = dance.Picture();

    EXPECT_EQ(Raised([&] { dance.Tick(failing); }), "");
    expected.session.Lines(fields, options);
    EXPECT_NE(dance.Picture(), beforeFailure);
    EXPECT_EQ(dance.Picture(), expected.picture.Picture());
    EXPECT_EQ(random, ours);
    EXPECT_EQ(dance.TickInterval(), std::optional<uint32_t>(40));

    EXPECT_EQ(Raised([&] { dance.Tick(failing); }), "'x' is not a valid floating point value");
    EXPECT_EQ(dance.Picture(), expected.picture.Picture());
}

// A window smaller than one cell, in either direction, stays black without ticks, from the
// start as after a new size, and whatever the other fields say until a cell fits; the
// first size a cell fits in starts the dance, and raises what its fields raise.
TEST_F(Restarting, AWindowSmallerThanOneCellStaysBlackUntilItGrows)
{
    const struct {
        int width;
        int height;
    } tooSmall[] = {{4, 4}, {4, 100}, {100, 4}, {0, 0}};
    for (const auto& size : tooSmall) {
        const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height);
        const RandomSource before = random;
        RestartingDance dance(random, Fields("3", "5"), size.width, size.height, options);
        EXPECT_EQ(dance.Picture(), kBlack) << at;
        EXPECT_EQ(dance.TickInterval(), std::nullopt) << at;
        dance.Tick(options);
        EXPECT_EQ(dance.Picture(), kBlack) << at;
        EXPECT_EQ(random, before) << at;

        RandomSource ours = random;
        ScreenSession expected(ours, 5, 9);
        expected.session.Lines(Fields("3", "5"), options);
        dance.NewSize(5, 9, options);
        EXPECT_EQ(dance.Picture(), expected.picture.Picture()) << at;
        EXPECT_EQ(dance.TickInterval(), std::optional<uint32_t>(40)) << at;

        dance.NewSize(size.width, size.height, options);
        EXPECT_EQ(dance.Picture(), kBlack) << at << " after a dance";
        EXPECT_EQ(dance.TickInterval(), std::nullopt) << at << " after a dance";
        dance.Tick(options);
        EXPECT_EQ(dance.Picture(), kBlack) << at << " after a dance";
        EXPECT_EQ(random, ours) << at << " after a dance";
    }

    RestartingDance unread(random, Fields("x", "5"), 4, 4, options);
    EXPECT_EQ(unread.Picture(), kBlack);
    EXPECT_EQ(Raised([&] { unread.NewSize(5, 5, options); }), "'x' is not a valid integer value");
    EXPECT_EQ(Raised([&] { RestartingDance(random, Fields("x", "5"), 5, 5, options); }),
              "'x' is not a valid integer value");
}

// A new size gets a new picture of that size and a new dance on it, the random sequence
// going on. Once a dance has begun, a size no dance can begin at (here too big for any
// memory) leaves the picture black without ticks until the next size; before, it raises.
TEST_F(Restarting, ANewSizeStartsANewDance)
{
    RandomSource ours = random;
    RestartingDance dance(random, Fields("3", "5"), 120, 80, options);
    {
        ScreenSession first(ours, 120, 80);
        first.session.Lines(Fields("3", "5"), options);
        first.session.Tick(options);
    }
    dance.Tick(options);
    dance.NewSize(60, 90, options);
    ScreenSession expected(ours, 60, 90);
    expected.session.Lines(Fields("3", "5"), options);
    EXPECT_EQ(dance.Picture().width, 60);
    EXPECT_EQ(dance.Picture().height, 90);
    EXPECT_EQ(dance.Picture(), expected.picture.Picture());
    EXPECT_EQ(random, ours);
    EXPECT_EQ(dance.TickInterval(), std::optional<uint32_t>(40));

    // 1000 worms of 100000 x 30000 cells: petabytes.
    const LinesFields many = Fields("1000", "1");
    RestartingDance small(random, many, 10, 10, options);
    ASSERT_NE(small.Picture(), kBlack);
    EXPECT_EQ(Raised([&] { small.NewSize(100000, 30000, options); }), "");
    EXPECT_EQ(small.Picture(), kBlack);
    EXPECT_EQ(small.TickInterval(), std::nullopt);
    small.NewSize(10, 10, options);
    EXPECT_NE(small.Picture(), kBlack);
    EXPECT_EQ(small.TickInterval(), std::optional<uint32_t>(40));

    EXPECT_THROW(RestartingDance(random, many, 100000, 30000, options), ParameterError);
    RestartingDance tiny(random, many, 0, 0, options);
    EXPECT_THROW(tiny.NewSize(100000, 30000, options), ParameterError);
    tiny.NewSize(10, 10, options);
    EXPECT_EQ(Raised([&] { tiny.NewSize(100000, 30000, options); }), "");
    EXPECT_EQ(tiny.Picture(), kBlack);
}

// The ticks come every Interval milliseconds; none at Interval 0 or with "1 run".
TEST_F(Restarting, TicksComeAsLinesLeftTheTimer)
{
    const struct {
        LinesFields fields;
        std::optional<uint32_t> interval;
    } cases[] = {
        {Fields("3", "5", "40"), 40},
        {Fields("3", "5", "-1"), 0xFFFFFFFFu},
        {Fields("3", "5", "0"), std::nullopt},
        {Fields("3", "5", "40", true), std::nullopt},
    };
    for (const auto& c : cases) {
        RestartingDance dance(random, c.fields, 30, 30, options);
        EXPECT_EQ(dance.TickInterval(), c.interval) << c.fields.interval << (c.fields.single ? " 1 run" : "");
    }
}
