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
#include "platform/memory_limits.h"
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

PictureRows::PictureRows(const cWormDance& dance, const DanceOptions& options, uint32_t ground, int width)
    : dance_(dance), options_(options), ground_(ground)
{
    const int32_t side = std::max(dance.side, 1);
    coveredWidth_ = static_cast<int>(std::min<int64_t>(int64_t{dance.rows} * side, std::max(width, 0)));
    paintedRows_ = (coveredWidth_ + side - 1) / side;
    // Some 64 K cells a band, and no fewer columns than a cache line of them.
    bandCols_ = std::min(dance.cols, std::max<int32_t>(16, (int32_t{1} << 16) / std::max<int32_t>(paintedRows_, 1)));
}

uint64_t PictureRows::ScratchBytes(int width)
{
    // A band holds no more cells than some 64 K, or 16 columns of every painted row.
    const uint64_t cells = std::max<uint64_t>(uint64_t{1} << 16, 16 * static_cast<uint64_t>(std::max(width, 0)));
    return HeapBytes(cells * sizeof(float)) + HeapBytes(cells * sizeof(uint32_t));
}

void PictureRows::Colour(int32_t c)
{
    const int32_t n = paintedRows_;
    colBegin_ = c / bandCols_ * bandCols_;
    colEnd_ = std::min(dance_.cols, colBegin_ + bandCols_);
    const int32_t cols = colEnd_ - colBegin_;
    const CellBox band{0, n, colBegin_, colEnd_};
    // The strongest values, row after row of the band, as the grids hold them; outside
    // every region all cells paint black.
    strongest_.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(cols), 0.0f);
    CellBox lit;
    for (int32_t k = 0; k < dance_.nWorms; ++k) {
        const CellGrid& cells = dance_.worms[k].cells;
        const CellBox part = cells.Region().Intersect(band);
        lit = lit.Union(part);
        for (int32_t r = part.rowBegin; r < part.rowEnd; ++r)
            TakeStronger(strongest_.data() + static_cast<std::ptrdiff_t>(r) * cols + (part.colBegin - colBegin_),
                         cells.Row(r) + part.colBegin, part.Cols());
    }
    // Their colours, turned column after column, as the picture's rows take them.
    colours_.assign(strongest_.size(), kBlack);
    const ColorRamp& ramp = ColorRamp::Of(options_.white);
    const int32_t first = lit.colBegin - colBegin_;
    std::vector<uint32_t> row(static_cast<std::size_t>(lit.Cols()));
    for (int32_t r = lit.rowBegin; r < lit.rowEnd; ++r) {
        RampPixels(strongest_.data() + static_cast<std::ptrdiff_t>(r) * cols + first, row.data(), lit.Cols(), ramp);
        for (int32_t i = 0; i < lit.Cols(); ++i)
            colours_[static_cast<std::size_t>(first + i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(r)] =
                row[static_cast<std::size_t>(i)];
    }
}

void PictureRows::Paint(int firstRow, const Bitmap& rows)
{
    const int32_t side = std::max(dance_.side, 1);
    const int covered = std::min(coveredWidth_, rows.width);
    for (int y = 0; y < rows.height; ++y) {
        uint32_t* const out = rows.pixels + y * rows.stride;
        const int64_t c = (int64_t{firstRow} + y) / side;
        if (c >= dance_.cols || covered <= 0) {
            std::fill_n(out, rows.width, ground_);
            continue;
        }
        if (y > 0 && c == (int64_t{firstRow} + y - 1) / side) {
            std::copy_n(out - rows.stride, rows.width, out);   // down the square
            continue;
        }
        if (c < colBegin_ || c >= colEnd_)
            Colour(static_cast<int32_t>(c));
        const uint32_t* const colours =
            colours_.data() + static_cast<std::size_t>(c - colBegin_) * static_cast<std::size_t>(paintedRows_);
        if (side == 1) {
            std::copy_n(colours, covered, out);
        } else {
            // Runs of one colour (black, mostly) filled at once.
            for (int32_t r = 0; r < paintedRows_;) {
                int32_t end = r + 1;
                while (end < paintedRows_ && colours[end] == colours[r])
                    ++end;
                const int x = r * side;
                std::fill_n(out + x, std::min(end * side, covered) - x, colours[r]);
                r = end;
            }
        }
        std::fill(out + covered, out + rows.width, ground_);
    }
}
