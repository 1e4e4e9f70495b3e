#pragma once
// The colour ramp: a cell value's three channel products, and its pixel on the green ramp
// or (with "White") the grey one, looked up by the value's top bits.

#include <bit>
#include <cstdint>

// The products 255 x, (x - 0.3) x 255 and (x - 0.6) x 255, in double precision, which is
// exact enough: for every float the truncated products equal those of exact arithmetic.
struct RampProducts {
    double grey;
    double red;
    double blue;
};

RampProducts RampProductsOf(float x);

// A channel product truncated toward zero and clamped to 0 .. 255. Products far beyond
// the range saturate, so runaway values paint as the ramp's end; a NaN paints as 0.
uint32_t RampChannel(double product);

// The pixel (0xAARRGGBB, opaque) of one value, worked out from its products.
uint32_t RampPixelOf(float x, bool white);

// The ramp's pixels looked up by the top bits of the value. Every channel only rises with
// the value, so a bucket of floats whose lowest and highest member get the same colour
// gets that colour throughout; the few buckets a channel steps inside are worked out
// value by value. Values below 2^-9 paint black on both ramps and values from 2 on white.
class ColorRamp {
public:
    // The green ramp and the grey one, each made on first use.
    static const ColorRamp& Of(bool white);

    uint32_t Pixel(float x) const
    {
        const uint32_t bits = std::bit_cast<uint32_t>(x);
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
    explicit ColorRamp(bool white);

    static constexpr int kDropped = 12;   // mantissa bits below a bucket
    static constexpr uint32_t kBuckets = (kEndBits - kFirstBits) >> kDropped;
    static constexpr uint32_t kBlack = 0xFF000000u;
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;

    bool white_;
    uint32_t table_[kBuckets];   // 0 where a channel steps inside the bucket
};
