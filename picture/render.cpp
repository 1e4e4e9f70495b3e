// Painting: every cell a square of side x side pixels, coloured by the largest value any
// worm holds there. Rows run along x and columns along y; the strip no cell covers keeps
// what earlier paints left.
//
// Only cells that may show a colour are painted: those in some worm's region (outside it
// every cell is a zero, which paints black) and those the last paint of the same layout
// left in colour; the rest of the bitmap shows black already. A paint works through bands of a
// few cell rows: the strongest value of each cell over the worms whose region holds it
// (or as the generation gathered it), then the colours, then the squares. Large paints
// share their rows among the threads of the pool they are given; each part writes the
// pixel columns of its own rows.

#include "picture/render.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "picture/color_ramp.h"
#include "platform/bit_cast.h"
#include "platform/row_pool.h"
#include "platform/simd.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;

// Whether all of x[0 .. n - 1] lie below the ramp's first value looked up (+0.0 among
// them), so all paint black.
WD_HOT_LOOP bool AllBlack(const float* x, int32_t n)
{
    uint32_t above = 0;
    for (int32_t i = 0; i < n; ++i)
        above |= BitCast<uint32_t>(x[i]) >= ColorRamp::kFirstBits ? 1u : 0u;
    return above == 0;
}

// Runs of black, the common case, are found eight values at a time.
void RampPixels(const float* x, uint32_t* pixels, int32_t n, const ColorRamp& ramp)
{
    constexpr int32_t kRun = 8;
    int32_t c = 0;
    for (; c + kRun <= n; c += kRun) {
        if (AllBlack(x + c, kRun)) {
            std::fill_n(pixels + c, kRun, kBlack);
            continue;
        }
        for (int32_t i = c; i < c + kRun; ++i)
            pixels[i] = ramp.Pixel(x[i]);
    }
    for (; c < n; ++c)
        pixels[c] = ramp.Pixel(x[c]);
}

// What every part of one paint shares.
struct PaintJob {
    Bitmap bitmap;
    const cWorm* worms;
    int32_t nWorms;
    int32_t side;
    CellBox box;   // the cells to paint, all of them (partly) on the bitmap
    CellBox lit;   // the cells in some worm's region; the others paint black
    const ColorRamp* ramp;
    int32_t band;  // cell rows painted together
    const StrongestValues* strongest;   // gathered over every cell of lit, or null
};

// The pixels of cells (r, box columns): the strongest value over the worms whose region
// holds the cell, coloured; black where no region reaches.
void RowPixels(const PaintJob& job, int32_t r, float* strongest, uint32_t* pixels)
{
    const int32_t c0 = job.box.colBegin;
    const CellBox lit = job.lit.Intersect({r, r + 1, c0, job.box.colEnd});
    if (lit.Empty()) {
        std::fill_n(pixels, job.box.Cols(), kBlack);
        return;
    }
    const float* values = strongest + (lit.colBegin - c0);
    if (job.strongest != nullptr) {
        values = job.strongest->Row(r) + (lit.colBegin - job.strongest->Box().colBegin);
    } else {
        std::fill_n(strongest + (lit.colBegin - c0), lit.Cols(), 0.0f);
        for (int32_t k = 0; k < job.nWorms; ++k) {
            const CellGrid& cells = job.worms[k].cells;
            const CellBox row = cells.Region().Intersect(lit);
            if (!row.Empty())
                TakeStronger(strongest + (row.colBegin - c0), cells.Row(r) + row.colBegin, row.Cols());
        }
    }
    std::fill_n(pixels, lit.colBegin - c0, kBlack);
    RampPixels(values, pixels + (lit.colBegin - c0), lit.Cols(), *job.ramp);
    std::fill_n(pixels + (lit.colEnd - c0), job.box.colEnd - lit.colEnd, kBlack);
}

// Squares of `band` cell rows from r0 on, with their pixels row after row.
void WriteSquares(const PaintJob& job, int32_t r0, int32_t band, const uint32_t* pixels)
{
    const Bitmap& bm = job.bitmap;
    const int32_t side = job.side;
    const int32_t n = job.box.Cols();
    const int left = r0 * side;
    if (side == 1) {
        for (int32_t c = job.box.colBegin; c < job.box.colEnd; ++c) {
            uint32_t* const line = bm.pixels + c * bm.stride + left;
            const uint32_t* from = pixels + (c - job.box.colBegin);
            for (int32_t i = 0; i < band; ++i)
                line[i] = from[static_cast<std::ptrdiff_t>(i) * n];
        }
        return;
    }
    // Each square's first pixel row is built once and copied down the square.
    const int length = std::min(band * side, bm.width - left);
    for (int32_t c = job.box.colBegin; c < job.box.colEnd; ++c) {
        const int top = c * side;
        const int spanY = std::min(side, bm.height - top);
        uint32_t* const first = bm.pixels + top * bm.stride + left;
        const uint32_t* from = pixels + (c - job.box.colBegin);
        for (int32_t i = 0; i < band; ++i) {
            const int x = i * side;
            std::fill_n(first + x, std::min(side, length - x), from[static_cast<std::ptrdiff_t>(i) * n]);
        }
        for (int y = 1; y < spanY; ++y)
            std::memcpy(first + y * bm.stride, first, static_cast<std::size_t>(length) * sizeof(uint32_t));
    }
}

void PaintRows(const PaintJob& job, RowRange rows, BandScratch& scratch)
{
    const int32_t n = job.box.Cols();
    const std::size_t bandCells = static_cast<std::size_t>(job.band) * static_cast<std::size_t>(n);
    if (scratch.strongest.size() < bandCells) {
        scratch.strongest.resize(bandCells);
        scratch.pixels.resize(bandCells);
    }
    for (int32_t r0 = rows.begin; r0 < rows.end; r0 += job.band) {
        const int32_t band = std::min(job.band, rows.end - r0);
        for (int32_t i = 0; i < band; ++i) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i) * n;
            RowPixels(job, r0 + i, scratch.strongest.data() + at, scratch.pixels.data() + at);
        }
        WriteSquares(job, r0, band, scratch.pixels.data());
    }
}

} // namespace

void Render(const cWormDance& dance, PictureSurface& surface, const DanceOptions& options, PaintState& state,
            RowPool& pool, const StrongestValues* strongest)
{
    const Bitmap bitmap = surface.Canvas();
    const int32_t side = dance.side;

    // The grid's size comes from the picture's size when the dance was built, and the
    // bitmap may be of another size (made earlier, or for an oblong picture): only the
    // part of each square on the bitmap is painted, as with a canvas fill.
    const int32_t paintedRows = std::min<int32_t>(dance.rows, side > 0 ? (bitmap.width + side - 1) / side : 0);
    const int32_t paintedCols = std::min<int32_t>(dance.cols, side > 0 ? (bitmap.height + side - 1) / side : 0);
    if (paintedRows <= 0 || paintedCols <= 0) {
        surface.Changed();
        return;
    }
    const CellBox onBitmap = CellBox::Whole(paintedRows, paintedCols);
    const PaintLayout layout{bitmap.width, bitmap.height, bitmap.drawnElsewhere, side, dance.rows, dance.cols};

    CellBox lit;
    int64_t strongestWork = 0;
    for (int32_t k = 0; k < dance.nWorms; ++k) {
        const CellBox region = dance.worms[k].cells.Region().Intersect(onBitmap);
        lit = lit.Union(region);
        strongestWork += region.Count();
    }
    const CellBox box = lit.Union(state.record.MayShowColour(layout)).Intersect(onBitmap);
    if (strongest != nullptr && strongest->IsGathered() && strongest->Box().Contains(lit))
        strongestWork = 0;
    else
        strongest = nullptr;
    state.record.Forget();

    if (!box.Empty()) {
        const PaintJob job{bitmap, dance.worms.get(), dance.nWorms, side, box, lit, &ColorRamp::Of(options.white),
                           side == 1 ? 32 : std::max<int32_t>(4, 256 / side), strongest};
        const int64_t pixelWork = box.Count() * side * side / 4;
        const int parts = pool.PartsFor(strongestWork + box.Count() + pixelWork, box.Rows());
        std::vector<BandScratch>& bands = state.bands;
        if (bands.size() < static_cast<std::size_t>(parts))
            bands.resize(static_cast<std::size_t>(parts));
        pool.Run(parts, [&](int part) {
            PaintRows(job, SplitRows(box.rowBegin, box.rowEnd, part, parts), bands[static_cast<std::size_t>(part)]);
        });
    }
    state.record.Painted(layout, lit);
    if (!box.Empty())
        state.changed = state.changed.Union({box.rowBegin * side, box.colBegin * side,
                                             std::min(box.rowEnd * side, bitmap.width),
                                             std::min(box.colEnd * side, bitmap.height)});
    surface.Changed();
}
