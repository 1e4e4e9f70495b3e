#pragma once
// Fading and painting written as plainly as they can be, over every cell of every worm and
// every square of the grid, one cell at a time: what the faster passes, which work only in
// the worms' regions and share rows among threads, must match cell for cell and pixel for
// pixel.

#include <algorithm>
#include <cmath>

#include "picture/color_ramp.h"
#include "picture/picture_surface.h"
#include "platform/arith.h"
#include "platform/color.h"
#include "platform/convert.h"
#include "simulation/dance_options.h"
#include "simulation/worm_dance.h"

namespace reference {

// Every cell of every worm, in the order worm, row, column, divided by the factor; a
// quotient beyond the single range raises FloatOverflow where it is stored.
inline void Fade(cWormDance& dance, const DanceOptions& options)
{
    const float f = StoreSingle(StrToFloat(options.fadeFactor));
    if (f == 0.0f)
        return;
    for (int32_t k = 0; k < dance.nWorms; ++k) {
        cWorm& w = dance.worms[k];
        for (int32_t r = 0; r < w.height(); ++r)
            for (int32_t c = 0; c < w.width(); ++c)
                w.cells.Set(r, c, StoreSingle(static_cast<double>(w.Cell(r, c)) / static_cast<double>(f)));
    }
}

// A channel: the product truncated toward zero, then held to 0 .. 255 (runaway products
// saturate, a NaN gives 0).
inline uint32_t Channel(double product)
{
    if (!(product > 0.0))
        return 0;
    if (product >= 255.0)
        return 255;
    return static_cast<uint32_t>(std::trunc(product));
}

inline uint32_t Pixel(float x, bool white)
{
    const double v = x;
    const uint32_t green = Channel(255.0 * v);
    const uint32_t red = white ? green : Channel((v - 0.3) * 255.0);
    const uint32_t blue = white ? green : Channel((v - 0.6) * 255.0);
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

// Every cell, rows outer and columns inner: the largest value over the worms and 0.0,
// filled as the square at (r * side, c * side), cut to the bitmap.
inline void Render(const cWormDance& dance, PictureSurface& surface, const DanceOptions& options)
{
    const Bitmap bitmap = surface.Canvas();
    const bool white = options.white;
    const int side = dance.side;
    for (int32_t r = 0; r < dance.rows; ++r) {
        for (int32_t c = 0; c < dance.cols; ++c) {
            float x = 0.0f;
            for (int32_t k = 0; k < dance.nWorms; ++k)
                if (dance.worms[k].Cell(r, c) > x)
                    x = dance.worms[k].Cell(r, c);
            const uint32_t pixel = Pixel(x, white);
            for (int y = c * side; y < std::min(c * side + side, bitmap.height); ++y)
                for (int px = r * side; px < std::min(r * side + side, bitmap.width); ++px)
                    bitmap.pixels[y * bitmap.stride + px] = pixel;
        }
    }
    surface.Changed();
}

} // namespace reference

// The colour of one cell value as the painting's rule states it: "White" asked once per
// channel.
inline TColor CellColor(float x, const DanceOptions& options)
{
    const RampProducts p = RampProductsOf(x);
    double red = p.red;
    double green = p.grey;
    double blue = p.blue;
    if (options.white)
        red = p.grey;
    if (options.white)
        green = p.grey;
    if (options.white)
        blue = p.grey;
    return RGBToColor(RampChannel(red), RampChannel(green), RampChannel(blue));
}
