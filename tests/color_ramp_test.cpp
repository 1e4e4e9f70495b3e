// The ramp's fast lookup against exact arithmetic, for every float it looks up (2^-9 up
// to 2.0) and for samples of the values beyond, which it paints black or white. A float
// is m x 2^e exactly, and so are the ramp's double constants 0.3 and 0.6, so each channel
// (255 x, (x - 0.3) x 255, (x - 0.6) x 255, truncated and held to 0 .. 255) is worked out
// in 128-bit integers, with no floating-point arithmetic at all.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "picture/color_ramp.h"

namespace {

__extension__ typedef __int128 Int;   // GCC's and clang's 128-bit integer

// A double's value as M x 2^exponent (normal doubles only).
struct Exact {
    int64_t m;
    int exponent;
};

Exact OfDouble(double d)
{
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    return {static_cast<int64_t>((bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52)),
            static_cast<int>((bits >> 52) & 0x7FF) - 1075};
}

uint32_t Held(Int truncated) { return truncated <= 0 ? 0u : truncated >= 255 ? 255u : static_cast<uint32_t>(truncated); }

// trunc(255 x m x 2^e - 255 x c) for x = m x 2^e >= c > 0, c = M x 2^ce, ce <= e.
Int ShiftedProduct(int64_t m, int e, const Exact& c)
{
    const Int scaled = (static_cast<Int>(m) << (e - c.exponent)) - c.m;   // (x - c) / 2^ce
    const Int product = 255 * scaled;
    return product >= 0 ? product >> -c.exponent : 0;
}

// The pixel of a positive normal float x = m x 2^e, x below 2^64.
uint32_t ExactPixel(uint32_t bits, bool white)
{
    static const Exact low = OfDouble(0.3);
    static const Exact high = OfDouble(0.6);
    const int64_t m = (bits & 0x7FFFFF) | 0x800000;
    const int e = static_cast<int>(bits >> 23) - 150;
    const Int grey = e >= 0 ? (static_cast<Int>(255 * m) << e) : (-e >= 64 ? 0 : static_cast<Int>(255 * m) >> -e);
    // x - c is negative below c (every channel then 0); from 2^-25 on the shift is exact.
    const auto channel = [&](const Exact& c) { return e < -25 ? Int{0} : ShiftedProduct(m, e, c); };
    const uint32_t g = Held(grey);
    const uint32_t r = white ? g : Held(channel(low));
    const uint32_t b = white ? g : Held(channel(high));
    return 0xFF000000u | r << 16 | g << 8 | b;
}

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

} // namespace

TEST(ColorRamp, EveryLookedUpFloatAgreesWithExactArithmetic)
{
    for (bool white : {false, true}) {
        const ColorRamp& ramp = ColorRamp::Of(white);
        uint64_t wrong = 0;
        for (uint32_t bits = ColorRamp::kFirstBits; bits < ColorRamp::kEndBits; ++bits) {
            const uint32_t want = ExactPixel(bits, white);
            const uint32_t got = ramp.Pixel(std::bit_cast<float>(bits));
            if (got != want && wrong++ < 10)
                ADD_FAILURE() << std::hex << "x bits 0x" << bits << " (" << std::bit_cast<float>(bits) << "): 0x" << got
                              << " against 0x" << want << (white ? " on the grey ramp" : " on the green ramp");
        }
        EXPECT_EQ(wrong, 0u);
    }
}

// Beyond the table: below 2^-9 every channel is below 1 or negative, from 2.0 on every
// channel is beyond 255; negative values paint black. Samples of each side, its edges
// among them, against exact arithmetic where a float is normal and below 2^64.
TEST(ColorRamp, ValuesBeyondTheTablePaintBlackOrWhite)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (bool white : {false, true}) {
        const ColorRamp& ramp = ColorRamp::Of(white);
        const float edges[] = {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
                               std::bit_cast<float>(ColorRamp::kFirstBits - 1), -std::bit_cast<float>(ColorRamp::kFirstBits),
                               -1.0f, -2.0f, -std::numeric_limits<float>::max(), -inf};
        for (float x : edges)
            EXPECT_EQ(ramp.Pixel(x), kBlack) << x;
        for (float x : {2.0f, std::nextafter(2.0f, 3.0f), 1e10f, std::numeric_limits<float>::max(), inf})
            EXPECT_EQ(ramp.Pixel(x), kWhite) << x;
        for (uint32_t bits = 1u << 23; bits < ColorRamp::kFirstBits; bits += 4099u) {
            ASSERT_EQ(ExactPixel(bits, white), kBlack) << std::hex << bits;
            ASSERT_EQ(ramp.Pixel(std::bit_cast<float>(bits)), kBlack) << std::hex << bits;
            ASSERT_EQ(ramp.Pixel(-std::bit_cast<float>(bits)), kBlack) << std::hex << bits;
        }
        for (uint32_t bits = ColorRamp::kEndBits; bits < (127u + 64u) << 23; bits += 4099u) {
            ASSERT_EQ(ExactPixel(bits, white), kWhite) << std::hex << bits;
            ASSERT_EQ(ramp.Pixel(std::bit_cast<float>(bits)), kWhite) << std::hex << bits;
        }
    }
}
