#include "picture/color_ramp.h"

#include "platform/color.h"

RampProducts RampProductsOf(float x)
{
    const double v = x;
    return {255.0 * v, (v - 0.3) * 255.0, (v - 0.6) * 255.0};
}

uint32_t RampChannel(double product)
{
    // Clamping before truncating gives the same result as the other way round.
    product = product > 0.0 ? product : 0.0;
    product = product < 255.0 ? product : 255.0;
    return static_cast<uint32_t>(static_cast<int32_t>(product));
}

uint32_t RampPixelOf(float x, bool white)
{
    const RampProducts p = RampProductsOf(x);
    return ColorToPixel(RGBToColor(RampChannel(white ? p.grey : p.red), RampChannel(p.grey),
                                   RampChannel(white ? p.grey : p.blue)));
}

ColorRamp::ColorRamp(bool white) : white_(white)
{
    for (uint32_t i = 0; i < kBuckets; ++i) {
        const uint32_t first = (kFirstBits >> kDropped) + i;
        const float lo = std::bit_cast<float>(first << kDropped);
        const float hi = std::bit_cast<float>((first << kDropped) | ((1u << kDropped) - 1));
        const uint32_t a = RampPixelOf(lo, white);
        table_[i] = a == RampPixelOf(hi, white) ? a : 0u;
    }
}

const ColorRamp& ColorRamp::Of(bool white)
{
    static const ColorRamp green(false);
    static const ColorRamp grey(true);
    return white ? grey : green;
}
