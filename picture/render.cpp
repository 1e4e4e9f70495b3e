// Painting: every cell a square of side x side pixels, coloured by the largest value any
// worm holds there. Rows run along x and columns along y; the strip no cell covers keeps
// what earlier paints left.

#include <algorithm>
#include <vector>

#include "simulation/live_options.h"
#include "simulation/worm_dance.h"

namespace {

// A channel product truncated toward zero and clamped to 0 .. 255. Products far beyond
// the range saturate, so runaway values paint as the ramp's end.
inline uint32_t Channel(double product)
{
    if (!(product > 0.0))
        return 0;
    if (product >= 255.0)
        return 255;
    return static_cast<uint32_t>(product);
}

} // namespace

TColor cWormDance::CellColor(float x)
{
    // Double precision is exact enough: for every float the truncated products equal
    // those of exact arithmetic.
    const double v = x;
    const double grey = 255.0 * v;
    double green = grey;
    double red = (v - 0.3) * 255.0;
    double blue = (v - 0.6) * 255.0;
    // "White" is a live option, asked for each channel.
    const LiveOptions& options = CurrentOptions();
    if (options.White())
        red = grey;
    if (options.White())
        green = grey;
    if (options.White())
        blue = grey;
    return RGBToColor(Channel(red), Channel(green), Channel(blue));
}

void cWormDance::Render()
{
    uint32_t* const bits = image.Bits();
    const int stride = image.Stride();
    const int width = image.Width();
    const int height = image.Height();
    // The largest value of each cell over all worms, gathered row by row so that the
    // worms' grids are read in order.
    std::vector<float> strongest(static_cast<std::size_t>(cols));
    for (int32_t r = 0; r < rows; ++r) {
        // Rows run along x but are counted from the height (and columns from the width),
        // so on a picture that is not square squares can reach past its edge; as with a
        // canvas fill, only the part on the picture is painted.
        const int left = r * side;
        if (left >= width)
            break;
        const int spanX = std::min(side, width - left);
        std::fill(strongest.begin(), strongest.end(), 0.0f);
        for (int32_t k = 0; k < nWorms; ++k) {
            const float* row = worms[k].cells.get() + static_cast<std::ptrdiff_t>(r) * worms[k].width;
            for (int32_t c = 0; c < cols; ++c)
                strongest[c] = row[c] > strongest[c] ? row[c] : strongest[c];
        }
        for (int32_t c = 0; c < cols; ++c) {
            const int top = c * side;
            if (top >= height)
                break;
            const int spanY = std::min(side, height - top);
            const uint32_t pixel = ColorToPixel(CellColor(strongest[c]));
            uint32_t* line = bits + static_cast<std::ptrdiff_t>(top) * stride + left;
            for (int y = 0; y < spanY; ++y, line += stride)
                std::fill_n(line, spanX, pixel);
        }
    }
    image.Changed();
}
