// Painting: every cell a square of side x side pixels, coloured by the largest value any
// worm holds there. Rows run along x and columns along y; the strip no cell covers keeps
// what earlier paints left.
//
// A paint works through bands of a few cell rows: the strongest value of each cell over
// all worms (reading the grids in order), then the colours, then the squares, written a
// band wide so that each pixel row is written in runs rather than one pixel at a time.

#include "picture/render.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "platform/simd.h"
#include "simulation/live_options.h"

namespace {

// A channel product truncated toward zero and clamped to 0 .. 255. Products far beyond
// the range saturate, so runaway values paint as the ramp's end; a NaN paints as 0.
// Clamping before truncating gives the same result as the other way round.
inline uint32_t Channel(double product)
{
    product = product > 0.0 ? product : 0.0;
    product = product < 255.0 ? product : 255.0;
    return static_cast<uint32_t>(static_cast<int32_t>(product));
}

// The ramp's three products, in double precision, which is exact enough: for every float
// the truncated products equal those of exact arithmetic.
struct RampProducts {
    double grey;
    double red;
    double blue;
};

inline RampProducts Products(float x)
{
    const double v = x;
    return {255.0 * v, (v - 0.3) * 255.0, (v - 0.6) * 255.0};
}

inline uint32_t RampPixel(float x, bool white)
{
    const RampProducts p = Products(x);
    return ColorToPixel(RGBToColor(Channel(white ? p.grey : p.red), Channel(p.grey),
                                   Channel(white ? p.grey : p.blue)));
}

// strongest[c] = the larger of itself and row[c]; an equal value changes nothing.
WD_HOT_LOOP void TakeStronger(float* strongest, const float* row, int32_t n)
{
    for (int32_t c = 0; c < n; ++c)
        strongest[c] = row[c] > strongest[c] ? row[c] : strongest[c];
}

// The ramp's pixels looked up by the top bits of the value. Every channel only rises with
// the value, so a bucket of floats whose lowest and highest member get the same colour
// gets that colour throughout; the few buckets a channel steps inside are marked 0 (no
// pixel is 0: the alpha byte is set) and computed cell by cell. Values below 2^-9 paint
// black on both ramps and values from 2 on paint white.
class RampTable {
public:
    explicit RampTable(bool white) : white_(white)
    {
        for (uint32_t i = 0; i < kBuckets; ++i) {
            const uint32_t first = (kFirstBits >> kDropped) + i;
            const float lo = std::bit_cast<float>(first << kDropped);
            const float hi = std::bit_cast<float>((first << kDropped) | ((1u << kDropped) - 1));
            const uint32_t a = RampPixel(lo, white);
            table_[i] = a == RampPixel(hi, white) ? a : 0u;
        }
    }

    uint32_t Pixel(float x) const
    {
        const uint32_t bits = std::bit_cast<uint32_t>(x);
        if (bits < kFirstBits)
            return kBlack;
        if (bits >= kEndBits)
            return (bits & 0x80000000u) ? RampPixel(x, white_) : kWhite;
        const uint32_t pixel = table_[(bits >> kDropped) - (kFirstBits >> kDropped)];
        return pixel != 0 ? pixel : RampPixel(x, white_);
    }

private:
    static constexpr uint32_t kFirstBits = (127u - 9u) << 23;   // 2^-9
    static constexpr uint32_t kEndBits = 128u << 23;            // 2.0
    static constexpr int kDropped = 12;                         // mantissa bits below a bucket
    static constexpr uint32_t kBuckets = (kEndBits - kFirstBits) >> kDropped;
    static constexpr uint32_t kBlack = 0xFF000000u;
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;

    bool white_;
    uint32_t table_[kBuckets];
};

void RampPixels(const float* x, uint32_t* pixels, int32_t n, bool white)
{
    static const RampTable green(false);
    static const RampTable grey(true);
    const RampTable& table = white ? grey : green;
    for (int32_t c = 0; c < n; ++c)
        pixels[c] = table.Pixel(x[c]);
}

constexpr int kBand = 8;   // cell rows painted together

// Scratch kept between paints, so a paint allocates only when the grid grows.
thread_local std::vector<float> tStrongest;
thread_local std::vector<uint32_t> tPixels;

} // namespace

TColor CellColor(float x)
{
    const RampProducts p = Products(x);
    double red = p.red;
    double green = p.grey;
    double blue = p.blue;
    // "White" is a live option, asked for each channel.
    const LiveOptions& options = CurrentOptions();
    if (options.White())
        red = p.grey;
    if (options.White())
        green = p.grey;
    if (options.White())
        blue = p.grey;
    return RGBToColor(Channel(red), Channel(green), Channel(blue));
}

void Render(const cWormDance& dance, PictureSurface& surface)
{
    const Bitmap bitmap = surface.Canvas();
    uint32_t* const bits = bitmap.pixels;
    const std::ptrdiff_t stride = bitmap.stride;
    const int width = bitmap.width;
    const int height = bitmap.height;
    const int32_t side = dance.side;
    const int32_t rows = dance.rows;
    const int32_t cols = dance.cols;
    const int32_t nWorms = dance.nWorms;
    const cWorm* const worms = dance.worms.get();
    // Nothing else runs on the thread while the picture is painted, so the option asked
    // once here is what every channel of every cell would be told.
    const bool white = CurrentOptions().White();

    // The grid's size comes from the picture's size when the dance was built, and the
    // bitmap may be of another size (made earlier, or for an oblong picture): only the
    // part of each square on the bitmap is painted, as with a canvas fill.
    const int32_t paintedRows = std::min<int32_t>(rows, side > 0 ? (width + side - 1) / side : 0);
    const int32_t paintedCols = std::min<int32_t>(cols, side > 0 ? (height + side - 1) / side : 0);
    if (paintedRows <= 0 || paintedCols <= 0) {
        surface.Changed();
        return;
    }
    const std::size_t bandCells = static_cast<std::size_t>(kBand) * static_cast<std::size_t>(cols);
    if (tStrongest.size() < bandCells) {
        tStrongest.resize(bandCells);
        tPixels.resize(bandCells);
    }
    float* const strongest = tStrongest.data();
    uint32_t* const pixels = tPixels.data();

    for (int32_t r0 = 0; r0 < paintedRows; r0 += kBand) {
        const int band = std::min<int32_t>(kBand, paintedRows - r0);
        // The band's rows lie one after the other in every worm's grid.
        const int32_t cells = band * cols;
        std::fill_n(strongest, cells, 0.0f);
        for (int32_t k = 0; k < nWorms; ++k)
            TakeStronger(strongest, worms[k].cells.get() + static_cast<std::ptrdiff_t>(r0) * cols, cells);
        RampPixels(strongest, pixels, cells, white);
        const int left = r0 * side;
        if (side == 1) {
            for (int32_t c = 0; c < paintedCols; ++c) {
                uint32_t* line = bits + c * stride + left;
                for (int i = 0; i < band; ++i)
                    line[i] = pixels[static_cast<std::ptrdiff_t>(i) * cols + c];
            }
            continue;
        }
        for (int32_t c = 0; c < paintedCols; ++c) {
            const int top = c * side;
            const int spanY = std::min(side, height - top);
            for (int y = 0; y < spanY; ++y) {
                uint32_t* line = bits + (top + y) * stride + left;
                for (int i = 0; i < band; ++i) {
                    const int x = left + i * side;
                    if (x >= width)
                        break;
                    std::fill_n(line + i * side, std::min(side, width - x), pixels[static_cast<std::ptrdiff_t>(i) * cols + c]);
                }
            }
        }
    }
    surface.Changed();
}
