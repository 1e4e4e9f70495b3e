#pragma once
// The colour ramp: a cell value's three channel products, and its pixel on the green ramp
// or (with "White") the grey one, looked up by the value's top bits.

#include <cstdint>

#include "platform/bit_cast.h"
#include "platform/color.h"

// The products 255 x, (x - 0.3) x 255 and (x - 0.6) x 255, in double precision, which is
// exact enough: for every float the truncated products equal those of exact arithmetic.
struct RampProducts {
    double grey;
    double red;
    double blue;
};

constexpr RampProducts RampProductsOf(float x)
{
    const double v = x;
    return {255.0 * v, (v - 0.3) * 255.0, (v - 0.6) * 255.0};
}

// A channel product truncated toward zero and clamped to 0 .. 255. Products far beyond
// the range saturate, so runaway values paint as the ramp's end; a NaN paints as 0.
constexpr uint32_t RampChannel(double product)
{
    // Clamping before truncating gives the same result as the other way round.
    product = product > 0.0 ? product : 0.0;
    product = product < 255.0 ? product : 255.0;
    return static_cast<uint32_t>(static_cast<int32_t>(product));
}

// The pixel (0xAARRGGBB, opaque) of one value, worked out from its products.
constexpr uint32_t RampPixelOf(float x, bool white)
{
    const RampProducts p = RampProductsOf(x);
    return ColorToPixel(RGBToColor(RampChannel(white ? p.grey : p.red), RampChannel(p.grey),
                                   RampChannel(white ? p.grey : p.blue)));
}

// The ramp's pixels looked up by the top bits of the value. Every channel only rises with
// the value, so a bucket of floats whose lowest and highest member get the same colour
// gets that colour throughout; the few buckets a channel steps inside are worked out
// value by value. Values below 2^-9 paint black on both ramps and values from 2 on white.
// Both tables are made when the program is compiled.
class ColorRamp {
public:
    // The green ramp and the grey one.
    static const ColorRamp& Of(bool white) { return white ? kGrey : kGreen; }

    uint32_t Pixel(float x) const
    {
        const uint32_t bits = BitCast<uint32_t>(x);
        if (bits < kFirstBits)
            return kBlack;
        if (bits >= kEndBits)
            return (bits & 0x80000000u) ? RampPixelOf(x, white_) : kWhite;
        const uint32_t pixel = table_[(bits >> kDropped) - (kFirstBits >> kDropped)];
        return pixel != 0 ? pixel : RampPixelOf(x, white_);
    }

    static constexpr uint32_t kFirstBits = (127u - 9u) << 23;   // 2^-9, the first value looked up
    static constexpr uint32_t kEndBits = 128u << 23;            // 2.0, the first value beyond

private:
    constexpr explicit ColorRamp(bool white) : white_(white)
    {
        for (uint32_t i = 0; i < kBuckets; ++i) {
            const uint32_t first = (kFirstBits >> kDropped) + i;
            const float lo = BitCast<float>(first << kDropped);
            const float hi = BitCast<float>((first << kDropped) | ((1u << kDropped) - 1));
            const uint32_t a = RampPixelOf(lo, white);
            table_[i] = a == RampPixelOf(hi, white) ? a : 0u;
        }
    }

    static const ColorRamp kGreen;
    static const ColorRamp kGrey;

    static constexpr int kDropped = 12;   // mantissa bits below a bucket
    static constexpr uint32_t kBuckets = (kEndBits - kFirstBits) >> kDropped;
    static constexpr uint32_t kBlack = 0xFF000000u;
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;

    bool white_;
    uint32_t table_[kBuckets]{};   // 0 where a channel steps inside the bucket
};
