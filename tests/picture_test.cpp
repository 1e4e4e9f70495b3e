#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "fakes.h"
#include "pass_inputs.h"
#include "picture/dance_session.h"
#include "picture/render.h"
#include "reference_passes.h"
#include "simulation/dance_setup.h"
#include "simulation/worm_dance.h"

namespace {

constexpr uint32_t kWhitePixel = 0xFFFFFFFFu;
constexpr uint32_t kBlackPixel = 0xFF000000u;

struct Rgb {
    uint32_t red, green, blue;
};

// The colour value written out byte by byte: red low, green next, blue third.
TColor Expected(Rgb c) { return c.red | c.green << 8 | c.blue << 16; }
uint32_t ExpectedPixel(Rgb c) { return 0xFF000000u | c.red << 16 | c.green << 8 | c.blue; }

// A dance of `nWorms` worms built from the fields, its cells then set by hand.
std::unique_ptr<cWormDance> Dance(RandomSource& random, PictureSurface& surface, int nWorms, int side)
{
    return BuildDance(DanceFields{std::to_string(nWorms), std::to_string(side), "5", "0.75"}, surface, random);
}

} // namespace

using Painting = FreshStart;

TEST_F(Painting, RampsTruncateAndClamp)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float maxFloat = std::numeric_limits<float>::max();
    const struct {
        float x;
        Rgb green;   // "White" off
        Rgb grey;    // "White" on
    } cases[] = {
        {0.0f, {0, 0, 0}, {0, 0, 0}},
        {-0.0f, {0, 0, 0}, {0, 0, 0}},
        {-0.5f, {0, 0, 0}, {0, 0, 0}},
        {0.1f, {0, 25, 0}, {25, 25, 25}},
        {0.3f, {0, 76, 0}, {76, 76, 76}},
        {0.4f, {25, 102, 0}, {102, 102, 102}},
        {0.5f, {51, 127, 0}, {127, 127, 127}},
        {0.6f, {76, 153, 0}, {153, 153, 153}},
        {0.75f, {114, 191, 38}, {191, 191, 191}},
        {std::nextafter(1.0f, 0.0f), {178, 254, 101}, {254, 254, 254}},
        {1.0f, {178, 255, 102}, {255, 255, 255}},
        {1.3f, {254, 255, 178}, {255, 255, 255}},
        {1.5f, {255, 255, 229}, {255, 255, 255}},
        {1.6f, {255, 255, 255}, {255, 255, 255}},
        // Runaway values saturate: beyond the 32-bit and the 64-bit integer range.
        {1e7f, {255, 255, 255}, {255, 255, 255}},
        {1e17f, {255, 255, 255}, {255, 255, 255}},
        {maxFloat, {255, 255, 255}, {255, 255, 255}},
        {inf, {255, 255, 255}, {255, 255, 255}},
        {-1e17f, {0, 0, 0}, {0, 0, 0}},
        {-maxFloat, {0, 0, 0}, {0, 0, 0}},
        {std::nanf(""), {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        options.white = false;
        EXPECT_EQ(CellColor(c.x, options), Expected(c.green)) << "green ramp, x = " << c.x;
        options.white = true;
        EXPECT_EQ(CellColor(c.x, options), Expected(c.grey)) << "grey ramp, x = " << c.x;
    }
}

// Cell (r, c) is the square at x = r * side, y = c * side, coloured by the largest value
// over the worms and 0.0; the strip beyond the cells stays white.
TEST_F(Painting, CellsBecomeSquaresOfTheStrongestValue)
{
    for (int side : {5, 7, 10, 1, 553, 276}) {
        CountingSurface surface;
        auto dance = Dance(random, surface, 3, side);
        const int n = dance->rows;
        // Values below, inside and above 0 .. 1, different in every worm and cell, and
        // not symmetric in r and c.
        for (int k = 0; k < 3; ++k)
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c)
                    dance->worms[k].cells.Set(r, c, static_cast<float>(((r * 7 + c * 3 + k * 5) % 23) - 6) * 0.07f);
        Render(*dance, surface);
        EXPECT_EQ(surface.changes, 1);

        for (int y = 0; y < 553; ++y) {
            for (int x = 0; x < 553; ++x) {
                uint32_t want = kWhitePixel;
                if (x < n * side && y < n * side) {
                    const int r = x / side, c = y / side;
                    float strongest = 0.0f;
                    for (int k = 0; k < 3; ++k)
                        strongest = std::max(strongest, dance->worms[k].Cell(r, c));
                    want = ColorToPixel(CellColor(strongest, options));
                }
                ASSERT_EQ(surface.Pixel(x, y), want) << "side " << side << " at " << x << "," << y;
            }
        }
    }
}

// The window's picture is square; on an oblong one the rows, which run along x but are
// counted from the height, reach past the right edge and are cut off there.
TEST_F(Painting, SquaresStopAtTheEdgeOfAnOblongPicture)
{
    const struct {
        int width, height, side;
    } cases[] = {{300, 400, 10}, {200, 250, 7}, {250, 200, 7}};
    for (const auto& c : cases) {
        CountingSurface surface(c.width, c.height);
        auto dance = Dance(random, surface, 1, c.side);
        for (int r = 0; r < dance->rows; ++r)
            for (int col = 0; col < dance->cols; ++col)
                dance->worms[0].cells.Set(r, col, static_cast<float>((r * 5 + col * 3) % 11) * 0.1f);
        Render(*dance, surface);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                uint32_t want = kWhitePixel;
                if (x < dance->rows * c.side && y < dance->cols * c.side)
                    want = ColorToPixel(CellColor(dance->worms[0].Cell(x / c.side, y / c.side), options));
                ASSERT_EQ(surface.Pixel(x, y), want) << c.width << " x " << c.height << " at " << x << "," << y;
            }
        }
    }
}

// A last picture painted a few rows at a time, on threads of their own, is the picture
// Render leaves on a fresh bitmap: every cell the strongest value's colour, on either
// ramp, the strip no cell covers the ground, also for a grid cut by an oblong picture.
TEST_F(Painting, PictureRowsAreThePicture)
{
    const struct {
        int width, height, side, nWorms;
        bool white;
    } cases[] = {{300, 400, 10, 3, false}, {250, 200, 7, 2, true}, {553, 553, 1, 3, false},
                 {203, 251, 3, 4, false},  {40, 1500, 2, 2, true}};
    for (const auto& c : cases) {
        CountingSurface surface(c.width, c.height);
        auto dance = Dance(random, surface, c.nWorms, c.side);
        // Values that cross, below 0 among them, and worms that hold only part of the grid.
        for (int k = 0; k < c.nWorms; ++k)
            for (int r = k; r < dance->rows; r += k + 1)
                for (int col = 0; col < dance->cols; col += 1 + (r + k) % 3)
                    dance->worms[k].cells.Set(r, col, static_cast<float>((r * 7 + col * 3 + k * 5) % 13) * 0.1f - 0.2f);
        options.white = c.white;
        Render(*dance, surface);
        const std::string shown = std::to_string(c.width) + " x " + std::to_string(c.height);
        // Two painters, each of half the rows, a few rows a call.
        std::vector<uint32_t> painted(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
        const auto paintHalf = [&](int half) {
            PictureRows rows(*dance, options, kWindowGround, c.width);
            const int end = half == 0 ? c.height / 2 : c.height;
            for (int y = half == 0 ? 0 : c.height / 2; y < end; y += 3) {
                const int count = std::min(3, end - y);
                rows.Paint(y, {painted.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width),
                               c.width, count, c.width, 0});
            }
        };
        std::thread other(paintHalf, 1);
        paintHalf(0);
        other.join();
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(painted[static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) + static_cast<std::size_t>(x)],
                          surface.Pixel(x, y))
                    << shown << " at " << x << "," << y;
    }
}

TEST_F(Painting, StrongestWormWinsAndNegativesPaintBlack)
{
    const struct {
        float a, b;
        Rgb want;
    } cases[] = {
        {0.3f, 0.6f, {76, 153, 0}},
        {0.6f, 0.3f, {76, 153, 0}},
        {-0.5f, -0.1f, {0, 0, 0}},
        {-0.5f, 0.5f, {51, 127, 0}},
        {0.0f, -0.0f, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        CountingSurface surface;
        auto dance = Dance(random, surface, 2, 5);
        dance->worms[0].cells.Set(4, 9, c.a);
        dance->worms[1].cells.Set(4, 9, c.b);
        Render(*dance, surface);
        EXPECT_EQ(surface.Pixel(20, 45), ExpectedPixel(c.want)) << c.a << " and " << c.b;
        EXPECT_EQ(surface.Pixel(24, 49), ExpectedPixel(c.want)) << c.a << " and " << c.b;
    }
}

TEST_F(Painting, EmptyDancePaintsBlackAndLeavesTheStripWhite)
{
    CountingSurface surface;
    auto dance = Dance(random, surface, 0, 5);
    Render(*dance, surface);
    for (int y = 0; y < 553; ++y)
        for (int x = 0; x < 553; ++x)
            ASSERT_EQ(surface.Pixel(x, y), x < 550 && y < 550 ? kBlackPixel : kWhitePixel) << x << "," << y;
}

// The picture stays from dance to dance: a later dance with a finer grid leaves the
// earlier one's colours in its strip, and a later one with no strip covers it all.
TEST_F(Painting, LaterDancesPaintOverTheEarlierPicture)
{
    CountingSurface surface;
    const uint32_t pale = ExpectedPixel({178, 255, 102});
    {
        auto first = Dance(random, surface, 1, 7);   // 79 cells of 7 cover all 553 pixels
        first->worms[0].cells.Fill(1.0f);
        Render(*first, surface);
    }
    {
        auto second = Dance(random, surface, 1, 5);   // all 0.0: black on 550 x 550
        Render(*second, surface);
    }
    for (int y = 0; y < 553; ++y)
        for (int x = 0; x < 553; ++x)
            ASSERT_EQ(surface.Pixel(x, y), x < 550 && y < 550 ? kBlackPixel : pale) << x << "," << y;

    auto third = Dance(random, surface, 0, 7);
    Render(*third, surface);
    for (int y = 0; y < 553; ++y)
        for (int x = 0; x < 553; ++x)
            ASSERT_EQ(surface.Pixel(x, y), kBlackPixel) << x << "," << y;
}

// The painting looks most colours up by the value's top bits; every painted pixel must
// still be the colour of its own value, at every bucket's edges, around every step of
// every channel and across the whole ramp.
TEST_F(Painting, PaintedColoursAreTheColoursOfTheValues)
{
    std::vector<float> values;
    for (uint32_t bits = (127u - 9u) << 23; bits < (128u << 23); bits += 1u << 12) {
        values.push_back(std::bit_cast<float>(bits));
        values.push_back(std::bit_cast<float>(bits + (1u << 12) - 1));
    }
    for (int k = 0; k <= 256; ++k) {
        for (double offset : {0.0, 0.3, 0.6}) {
            float x = static_cast<float>(k / 255.0 + offset);
            for (int i = 0; i < 4; ++i)
                x = std::nextafter(x, 0.0f);
            for (int i = 0; i < 9; ++i, x = std::nextafter(x, 3.0f))
                values.push_back(x);
        }
    }
    const uint32_t end = std::bit_cast<uint32_t>(2.5f);
    const std::size_t cells = 553 * 553;
    const uint32_t stride = static_cast<uint32_t>(end / (cells - values.size())) + 1;
    for (uint32_t bits = 0; bits < end && values.size() < cells; bits += stride)
        values.push_back(std::bit_cast<float>(bits));
    ASSERT_LE(values.size(), cells);

    CountingSurface surface;
    auto dance = Dance(random, surface, 1, 1);
    for (std::size_t i = 0; i < values.size(); ++i)
        dance->worms[0].cells.Set(static_cast<int64_t>(i), values[i]);
    for (bool white : {false, true}) {
        options.white = white;
        Render(*dance, surface);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int r = static_cast<int>(i / 553), c = static_cast<int>(i % 553);
            ASSERT_EQ(surface.Pixel(r, c), ColorToPixel(CellColor(values[i], options)))
                << "x = " << values[i] << (white ? " on the grey ramp" : " on the green ramp");
        }
    }
}

// A paint repaints only the cells that may show a colour: those in some worm's region and
// those the last paint of the same layout left in colour. A later dance of the same
// layout, whose trees reach less far or nowhere, must still paint the earlier one's
// colours black; another layout, or a record forgotten, paints every cell.
TEST_F(Painting, ALaterDanceCoversWhatTheEarlierOneLeft)
{
    const struct {
        const char* first[4];    // N worms, Pixel size, Length, * lastVal
        const char* second[4];
    } cases[] = {
        {{"1", "5", "5", "0.9"}, {"1", "5", "5", "0"}},
        {{"2", "1", "5", "0.75"}, {"0", "1", "5", "0.75"}},
        {{"1", "3", "4", "0.8"}, {"3", "3", "2", "0.5"}},
        {{"1", "5", "5", "0.9"}, {"1", "7", "5", "0.5"}},
    };
    for (const auto& c : cases) {
        CountingSurface fast, plain;
        RandomSource fastRandom = random;
        DanceSession session(fastRandom, fast);
        for (const auto& fields : {c.first, c.second}) {
            const DanceFields f{fields[0], fields[1], fields[2], fields[3]};
            session.Lines({f}, options);
            auto b = BuildDance(f, plain);
            b->NextGeneration(Pass());
            reference::Render(*b, plain, options);
            ASSERT_EQ(fastRandom, random);
            ASSERT_EQ(fast.Picture().pixels, plain.Picture().pixels)
                << fields[0] << " worms, Pixel size " << fields[1] << " after " << c.first[0] << " worms, Pixel size "
                << c.first[1];
        }
    }
}
