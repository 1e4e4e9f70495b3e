// The dance session: the steps of Lines in their order, with the errors each step can
// raise and what is left when it does; the tick; and the random sequence and the picture
// the session shares with the front end.

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fakes.h"
#include "picture/dance_session.h"
#include "picture/pixel_surface.h"
#include "picture/transposed_surface.h"
#include "platform/errors.h"
#include "raised.h"
#include "reference_passes.h"

namespace {

LinesFields Lines(const char* nWorms, const char* side, const char* length, const char* rcRange, const char* interval,
                  bool single = false)
{
    return {DanceFields{nWorms, side, length, rcRange}, interval, single};
}

// What Lines raised, or "" when it did not.
std::string Raised(DanceSession& session, const LinesFields& fields, const DanceOptions& options)
{
    return ::Raised([&] { session.Lines(fields, options); });
}

} // namespace

using Session = FreshStart;

TEST_F(Session, StartsWithNoDanceAndTheTimerOff)
{
    CountingSurface surface;
    DanceSession session(random, surface);
    EXPECT_FALSE(session.HasDance());
    EXPECT_EQ(session.Dance(), nullptr);
    EXPECT_EQ(session.Timer(), (TimerSetting{50, false}));
    session.Tick(options);   // nothing to fade, grow or paint
    EXPECT_EQ(surface.changes, 0);
    EXPECT_EQ(random.State(), kStartupRandomState);
}

// The fields are read in order, so the first that does not convert is reported; the dance
// is built, grown and painted before Interval is read. What an error leaves: no new dance
// before it is built, and the timer setting as it was until Interval has been read.
TEST_F(Session, LinesStepsAndTheirErrorsInOrder)
{
    const struct {
        LinesFields fields;
        const char* message;   // "" for none
        bool built;            // a new dance replaced the old one
        int paints;
        TimerSetting timer;    // {30, false}: as the earlier Lines left it
    } cases[] = {
        {Lines("x", "0", "y", "z", "q"), "'x' is not a valid integer value", false, 0, {30, false}},
        {Lines("1", "5 ", "y", "z", "q"), "'5 ' is not a valid integer value", false, 0, {30, false}},
        {Lines("1", "0", "y", "z", "q"), "'y' is not a valid integer value", false, 0, {30, false}},
        {Lines("1", "0", "5", "0,75", "q"), "'0,75' is not a valid floating point value", false, 0, {30, false}},
        {Lines("1", "5", "5", "1e39", "q"), "Floating point overflow", false, 0, {30, false}},
        {Lines("1", "0", "5", "0.75", "q"), "Division by zero", false, 0, {30, false}},
        {Lines("-1", "5", "5", "0.75", "q"), "N worms must be 0 or more, not -1", false, 0, {30, false}},
        // Length 0 fails in the first generation, before the picture and the Interval.
        {Lines("1", "5", "0", "0.75", "x"), "Division by zero", true, 0, {30, false}},
        {Lines("1", "5", "5", "0.75", "x"), "'x' is not a valid integer value", true, 1, {30, false}},
        {Lines("1", "5", "5", "0.75", "50 "), "'50 ' is not a valid integer value", true, 1, {30, false}},
        {Lines("1", "5", "5", "0.75", "0"), "", true, 1, {0, true}},
        {Lines("1", "5", "5", "0.75", "-1"), "", true, 1, {0xFFFFFFFFu, true}},
        {Lines("1", "5", "5", "0.75", "$10", true), "", true, 1, {16, false}},
    };
    for (const auto& c : cases) {
        CountingSurface surface;
        DanceSession session(random, surface);
        ASSERT_EQ(Raised(session, Lines("2", "7", "5", "0.75", "30", true), options), "");
        const cWormDance* old = session.Dance();
        const int paints = surface.changes;
        EXPECT_EQ(Raised(session, c.fields, options), c.message) << c.message;
        ASSERT_TRUE(session.HasDance());
        EXPECT_EQ(session.Dance() != old, c.built) << c.message;
        if (c.built) {
            EXPECT_EQ(session.Dance()->nWorms, 1) << c.message;
        }
        EXPECT_EQ(surface.changes - paints, c.paints) << c.message;
        EXPECT_EQ(session.Timer(), c.timer) << c.message;
    }
}

// Lines draws from the front end's random source and leaves it where the dance's set-up
// and first generation left it: a second Lines continues the sequence, so it paints
// another picture, the one the plain passes paint.
TEST_F(Session, LinesTwiceContinuesTheRandomSequence)
{
    CountingSurface surface;
    DanceSession session(random, surface);
    const LinesFields fields = Lines("3", "5", "5", "0.75", "50");
    session.Lines(fields, options);
    const std::vector<uint32_t> first = surface.Picture().pixels;
    session.Lines(fields, options);
    EXPECT_NE(surface.Picture().pixels, first);

    PassInputs plainRun;
    CountingSurface plain;
    for (int press = 0; press < 2; ++press) {
        auto dance = plainRun.BuildDance(fields.dance, plain);
        dance->NextGeneration(plainRun.Pass());
        reference::Render(*dance, plain, options);
    }
    EXPECT_EQ(random, plainRun.random);
    EXPECT_EQ(surface.Picture().pixels, plain.Picture().pixels);
}

// A front end that read the memory budget itself (the renderer, once for its run) hands
// it to Lines, which refuses by it and reads no other: a budget one byte short of the
// dance, its picture and the run's bytes refuses it, as the system's own would.
TEST_F(Session, LinesRefusesByTheBudgetItIsGiven)
{
    CountingSurface surface;
    DanceSession session(random, surface);
    const LinesFields fields = Lines("2", "5", "5", "0.75", "50");
    const uint64_t runBytes = 1000;
    const uint64_t needed = DanceBytes(2, 5, surface.Width(), surface.Height()) +
                            PictureBytes(surface.Width(), surface.Height()) + runBytes;
    try {
        session.Lines(fields, options, {runBytes, needed - 1});
        ADD_FAILURE() << "a dance beyond the budget given was built";
    } catch (const ParameterError& e) {
        EXPECT_EQ(e.Message(), "Not enough memory for 2 worms of 110 \u00d7 110 cells");
    }
    EXPECT_FALSE(session.HasDance());
    EXPECT_EQ(random.State(), kStartupRandomState);

    session.Lines(fields, options, {runBytes, needed});
    EXPECT_TRUE(session.HasDance());
}

// A tick fades by the fade factor read at the tick, grows and repaints, in that order, as
// the plain passes do; an error ends it where it arises, and the next tick runs again.
TEST_F(Session, TickFadesGrowsAndPaints)
{
    CountingSurface surface;
    DanceSession session(random, surface);
    session.Lines(Lines("2", "5", "5", "0.75", "50"), options);
    PassInputs plainRun;
    CountingSurface plain;
    auto dance = plainRun.BuildDance(DanceFields{"2", "5", "5", "0.75"}, plain);
    dance->NextGeneration(plainRun.Pass());
    reference::Render(*dance, plain, options);
    for (const char* fade : {"1.5", "2", "x", "1.25"}) {
        options.fadeFactor = fade;
        plainRun.options.fadeFactor = fade;
        const int paints = surface.changes;
        std::string error;
        try {
            session.Tick(options);
        } catch (const AppError& e) {
            error = e.Message();
        }
        if (std::string(fade) == "x") {
            EXPECT_EQ(error, "'x' is not a valid floating point value");
            EXPECT_EQ(surface.changes, paints);
            continue;
        }
        reference::Fade(*dance, plainRun.options);
        dance->NextGeneration(plainRun.Pass());
        reference::Render(*dance, plain, plainRun.options);
        EXPECT_EQ(error, "") << fade;
        EXPECT_EQ(random, plainRun.random) << fade;
        EXPECT_EQ(surface.Picture().pixels, plain.Picture().pixels) << fade;
    }
}

// A bitmap made anew (here: the picture taken away, so the next paint finds a white one)
// leaves painting's record stale no more: the next paint covers every cell again, not
// only those the last paint left in colour.
TEST_F(Session, APaintAfterTheBitmapWasMadeAnewCoversEveryCell)
{
    CountingSurface surface;
    DanceSession session(random, surface);
    session.Lines(Lines("1", "5", "5", "0.75", "50"), options);
    surface.TakePicture();
    session.Tick(options);

    CountingSurface plain;
    reference::Render(*session.Dance(), plain, options);
    for (int y = 0; y < 550; ++y)
        for (int x = 0; x < 550; ++x)
            ASSERT_EQ(surface.Pixel(x, y), plain.Pixel(x, y)) << x << "," << y;
}

// Ticks that do not repaint leave the picture standing; the next tick that repaints shows
// exactly the picture of a run that repainted at every tick, whatever the earlier ticks
// lit and let fade.
TEST_F(Session, TicksWithoutAPaintEndInTheSamePicture)
{
    const struct {
        LinesFields fields;
        const char* fade;
        bool boundaries;
        bool circular;
        int ticks;
    } cases[] = {
        {Lines("1", "5", "5", "0.75", "50"), "1.5", false, false, 12},
        {Lines("16", "1", "5", "0.75", "50"), "1.5", false, false, 30},
        {Lines("3", "2", "-3", "0.8", "50"), "-1", true, false, 9},      // every cell, both signs
        {Lines("2", "3", "8", "0.85", "50"), "0.9", false, true, 15},    // values that grow
        {Lines("4", "7", "2", "0.6", "50"), "8", false, false, 20},      // trees that fade out
    };
    for (const auto& c : cases) {
        options.fadeFactor = c.fade;
        options.boundaries = c.boundaries;
        options.circular = c.circular;
        RandomSource everyTickRandom = random;
        CountingSurface everyTick;
        DanceSession painted(everyTickRandom, everyTick);
        painted.Lines(c.fields, options);
        RandomSource lastTickRandom = random;
        CountingSurface lastTick;
        DanceSession unpainted(lastTickRandom, lastTick);
        unpainted.Lines(c.fields, options);
        const std::vector<uint32_t> first = lastTick.Picture().pixels;

        for (int t = 1; t <= c.ticks; ++t) {
            painted.Tick(options);
            unpainted.Tick(options, t == c.ticks ? Repaint::Yes : Repaint::No);
            if (t < c.ticks) {
                ASSERT_EQ(lastTick.Picture().pixels, first) << c.fade << ": tick " << t << " painted";
                ASSERT_EQ(lastTick.changes, 1) << c.fade;
            }
        }
        EXPECT_EQ(lastTickRandom, everyTickRandom) << c.fade;
        EXPECT_EQ(lastTick.changes, 2) << c.fade;
        EXPECT_EQ(lastTick.Picture().pixels, everyTick.Picture().pixels) << c.fade << " after " << c.ticks << " ticks";
    }
}

// A session given its own threads shares its passes among them; split as finely as the
// rows allow, the pictures, draws and errors are those of one thread, tick after tick,
// also where a fade stops at an overflowing cell part-way.
TEST_F(Session, PicturesAreTheSameOnAnyNumberOfThreads)
{
    const struct {
        LinesFields fields;
        const char* fade;
        int ticks;
    } cases[] = {
        {Lines("16", "1", "5", "0.75", "50"), "1.5", 8},
        {Lines("3", "2", "-3", "0.8", "50"), "-1", 6},
        {Lines("2", "3", "8", "1", "50"), "1e-20", 4},   // endless trees; cells that overflow
    };
    const int threads[] = {1, 2, 4};
    for (const auto& c : cases) {
        options.fadeFactor = c.fade;
        std::vector<RandomSource> randoms(std::size(threads), random);
        std::vector<CountingSurface> surfaces(std::size(threads));
        std::vector<std::unique_ptr<DanceSession>> sessions;
        for (std::size_t i = 0; i < std::size(threads); ++i) {
            sessions.push_back(std::make_unique<DanceSession>(randoms[i], surfaces[i], threads[i], 1));
            sessions[i]->Lines(c.fields, options);
        }
        for (int t = 0; t <= c.ticks; ++t) {
            std::vector<std::string> errors;
            for (std::size_t i = 0; i < std::size(threads) && t > 0; ++i)
                errors.push_back(Raised([&] { sessions[i]->Tick(options); }));
            for (std::size_t i = 1; i < std::size(threads); ++i) {
                const std::string at = std::string(c.fade) + " tick " + std::to_string(t) + " on "
                                       + std::to_string(threads[i]) + " threads";
                if (t > 0) {
                    EXPECT_EQ(errors[i], errors[0]) << at;
                }
                EXPECT_EQ(randoms[i], randoms[0]) << at;
                ASSERT_EQ(surfaces[i].Picture().pixels, surfaces[0].Picture().pixels) << at;
            }
        }
    }
}

// The renderer's run when it writes only its last picture: every tick grows, only the last
// paints, and that picture is the one a run painting every tick ends with. An error ends
// the run at the tick that raised it.
TEST_F(Session, ARunShowingItsLastPicturePaintsOnlyItsLastTick)
{
    const LinesFields fields = Lines("4", "3", "5", "0.8", "50");
    for (const uint64_t ticks : {uint64_t{0}, uint64_t{1}, uint64_t{7}}) {
        RandomSource everyTickRandom = random;
        CountingSurface everyTick;
        DanceSession painted(everyTickRandom, everyTick);
        painted.Lines(fields, options);
        for (uint64_t t = 0; t < ticks; ++t)
            painted.Tick(options);

        RandomSource lastTickRandom = random;
        CountingSurface lastTick;
        DanceSession run(lastTickRandom, lastTick);
        run.Lines(fields, options);
        std::vector<uint64_t> told;
        run.TicksPaintingLast(options, ticks, [&](uint64_t done) {
            told.push_back(done);
            EXPECT_EQ(lastTick.changes, done == ticks ? 2 : 1) << "tick " << done << " of " << ticks;
        });
        std::vector<uint64_t> expected(ticks);
        for (uint64_t t = 0; t < ticks; ++t)
            expected[t] = t + 1;
        EXPECT_EQ(told, expected);
        EXPECT_EQ(lastTick.changes, ticks > 0 ? 2 : 1) << ticks << " ticks";
        EXPECT_EQ(lastTickRandom, everyTickRandom) << ticks << " ticks";
        EXPECT_EQ(lastTick.Picture().pixels, everyTick.Picture().pixels) << ticks << " ticks";
    }

    CountingSurface surface;
    DanceSession run(random, surface);
    run.Lines(fields, options);
    options.fadeFactor = "x";
    int told = 0;
    EXPECT_EQ(Raised([&] { run.TicksPaintingLast(options, 3, [&](uint64_t) { ++told; }); }),
              "'x' is not a valid floating point value");
    EXPECT_EQ(told, 0);
    EXPECT_EQ(surface.changes, 1);
}

// What the paints changed is told as a box of pixels, so a front end can show only that:
// every pixel that differs from the picture shown before lies in it, over ticks that
// paint and ticks that do not, dances that fade out and a new dance on the old picture; and
// a small dance's box is its region's, not the whole picture.
TEST_F(Session, ThePaintsTellTheBoxOfPixelsTheyChanged)
{
    const struct {
        LinesFields fields;
        const char* fade;
        int width;
        int height;
    } cases[] = {
        {Lines("1", "5", "5", "0.75", "50"), "1.5", 553, 553},
        {Lines("3", "3", "5", "0.8", "50"), "1.5", 301, 203},    // squares cut by the edges
        {Lines("2", "2", "-3", "0.8", "50"), "-1", 200, 120},    // every cell, both signs
        {Lines("4", "7", "2", "0.6", "50"), "8", 553, 553},      // trees that fade out
    };
    for (const auto& c : cases) {
        options.fadeFactor = c.fade;
        PixelSurface picture(c.width, c.height);
        TransposedSurface surface(picture);
        DanceSession session(random, surface);
        session.Lines(c.fields, options);
        std::vector<uint32_t> shown = picture.Picture().pixels;
        EXPECT_FALSE(session.TakeChanged().Empty());
        EXPECT_TRUE(session.TakeChanged().Empty()) << "taken twice";
        for (int t = 1; t <= 12; ++t) {
            if (t == 9)
                session.Lines(c.fields, options);   // a new dance over the old one's colours
            session.Tick(options, t % 3 == 1 ? Repaint::No : Repaint::Yes);
            if (t % 3 == 1)
                continue;
            const PixelBox changed = session.TakeChanged();
            EXPECT_GE(changed.left, 0);
            EXPECT_GE(changed.top, 0);
            EXPECT_LE(changed.right, c.width);
            EXPECT_LE(changed.bottom, c.height);
            const PixelPicture& now = picture.Picture();
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const std::size_t at = static_cast<std::size_t>(y) * c.width + x;
                    const bool inside = x >= changed.left && x < changed.right && y >= changed.top && y < changed.bottom;
                    ASSERT_TRUE(inside || now.pixels[at] == shown[at])
                        << c.fade << " tick " << t << ": pixel " << x << "," << y << " changed outside the box";
                }
            shown = now.pixels;
        }
    }

    PixelSurface picture(553, 553);
    TransposedSurface surface(picture);
    DanceSession session(random, surface);
    session.Lines(Lines("1", "1", "5", "0.75", "50"), options);   // a region of 81 x 81 cells
    session.TakeChanged();
    session.Tick(options);
    const PixelBox changed = session.TakeChanged();
    EXPECT_FALSE(changed.Empty());
    EXPECT_LT(int64_t{changed.Width()} * changed.Height(), 553 * 553 / 4) << "the whole picture told as changed";
}
