#include "simulation/cell_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/bit_cast.h"
#include "platform/simd.h"

namespace {

bool IsZero(float v) { return (BitCast<uint32_t>(v) & 0x7FFFFFFFu) == 0u; }

// A region narrower than the grid lies in short stretches a row apart, mostly on pages of
// their own, which the processor's own prefetching does not cross: the stretch a few rows
// on is asked for while this one is worked.
constexpr int64_t kRowsAhead = 8;

void PrefetchForWriting(const float* cells, int64_t n)
{
    constexpr int64_t kLine = 64 / sizeof(float);
    for (int64_t i = 0; i < n; i += kLine)
        __builtin_prefetch(cells + i, 1);
    __builtin_prefetch(cells + n - 1, 1);
}

WD_HOT_LOOP void DivideAll(float* cells, int64_t count, float f)
{
    for (int64_t i = 0; i < count; ++i)
        cells[i] = cells[i] / f;
}

// An infinite or NaN quotient has all exponent bits set; adding one to the exponent then
// carries into the sign bit.
inline uint32_t NotFiniteBit(float q) { return ((BitCast<uint32_t>(q) & 0x7FFFFFFFu) + 0x00800000u) & 0x80000000u; }

inline bool Finite(float q) { return std::fabs(q) <= std::numeric_limits<float>::max(); }

// Divides the cells in order and stops at the first quotient that is not finite, leaving
// that cell and the rest as they were. Returns that cell's offset, or count.
WD_HOT_LOOP int64_t DivideUntilOverflow(float* cells, int64_t count, float f)
{
    constexpr int64_t kBlock = 256;
    float quotients[kBlock];
    for (int64_t start = 0; start < count; start += kBlock) {
        const int64_t n = count - start < kBlock ? count - start : kBlock;
        uint32_t overflow = 0;
        for (int64_t i = 0; i < n; ++i) {
            quotients[i] = cells[start + i] / f;
            overflow |= NotFiniteBit(quotients[i]);
        }
        int64_t keep = n;
        if (overflow) {
            keep = 0;
            while (Finite(quotients[keep]))
                ++keep;
        }
        std::copy_n(quotients, keep, cells + start);
        if (keep < n)
            return start + keep;
    }
    return count;
}

WD_HOT_LOOP int64_t FirstNotFinite(const float* cells, int64_t count, float f)
{
    constexpr int64_t kBlock = 256;
    for (int64_t start = 0; start < count; start += kBlock) {
        const int64_t n = count - start < kBlock ? count - start : kBlock;
        uint32_t overflow = 0;
        for (int64_t i = 0; i < n; ++i)
            overflow |= NotFiniteBit(cells[start + i] / f);
        if (overflow) {
            int64_t i = 0;
            while (Finite(cells[start + i] / f))
                ++i;
            return start + i;
        }
    }
    return count;
}

// The region's part of rows rowBegin .. rowEnd - 1 is worked through row by row, or as one
// stretch when the region spans whole rows. `work(offset, count)` gets each stretch and
// returns false to stop.
template <typename Work>
void ForEachStretch(const CellBox& region, int32_t cols, int32_t rowBegin, int32_t rowEnd, Work&& work)
{
    const CellBox rows = region.Intersect({rowBegin, rowEnd, 0, cols});
    if (rows.Empty())
        return;
    if (rows.colBegin == 0 && rows.colEnd == cols) {
        work(int64_t{rows.rowBegin} * cols, rows.Count());
        return;
    }
    for (int32_t r = rows.rowBegin; r < rows.rowEnd; ++r) {
        if (!work(int64_t{r} * cols + rows.colBegin, int64_t{rows.Cols()}))
            return;
    }
}

} // namespace

uint64_t CellGrid::BytesOf(int64_t cells)
{
    return static_cast<uint64_t>(std::max<int64_t>(cells, 1)) * sizeof(float);
}

GridPages CellGrid::SharedPages(int32_t rows, int32_t cols, uint64_t count)
{
    return GridPages(GridPages::RoomFor(count, BytesOf(int64_t{rows} * cols)));
}

uint64_t CellGrid::BytesFor(int64_t cells, uint64_t count)
{
    return GridPages::BytesFor(count, BytesOf(cells));
}

void CellGrid::Allocate(int32_t rows, int32_t cols, GridPages* shared)
{
    // Fresh pages, never heap blocks: the allocator would hand a freed block back instead,
    // zeroing every page of it, and would keep the addresses of blocks freed below live
    // ones, which count against an address-space limit.
    const uint64_t bytes = BytesOf(int64_t{rows} * cols);
    if (shared != nullptr)
        cells_ = shared->Take(bytes);
    else
        cells_ = GridPages(bytes).Take(bytes);
    rows_ = rows;
    cols_ = cols;
    region_ = {};
    outside_ = 0.0f;
    magnitude_ = 0.0;
}

void CellGrid::Clear()
{
    // The memory outside the region holds zeros already.
    float* const cells = cells_.get();
    ForEachStretch(region_, cols_, 0, rows_, [&](int64_t at, int64_t n) {
        std::fill_n(cells + at, n, 0.0f);
        return true;
    });
    region_ = {};
    outside_ = 0.0f;
    magnitude_ = 0.0;
}

void CellGrid::Fill(float v)
{
    std::fill_n(cells_.get(), Count(), v);
    magnitude_ = 0.0;
    TakeMagnitude(v);
    if (IsZero(v)) {
        region_ = {};
        outside_ = v;
    } else {
        region_ = Whole();
    }
}

void CellGrid::Set(int32_t r, int32_t c, float v)
{
    if (!InRegion(r, c) && BitCast<uint32_t>(v) == BitCast<uint32_t>(outside_))
        return;
    Widen({r, r + 1, c, c + 1});
    TakeMagnitude(v);
    cells_[Index(r, c)] = v;
}

void CellGrid::Set(int64_t index, float v)
{
    Set(static_cast<int32_t>(index / cols_), static_cast<int32_t>(index % cols_), v);
}

void CellGrid::Widen(const CellBox& box)
{
    const CellBox old = region_;
    region_ = region_.Union(box.Intersect(Whole()));
    if (region_ == old)
        return;
    // The cells taken in held Outside() all along; their memory may hold the other zero.
    float* const cells = cells_.get();
    for (int32_t r = region_.rowBegin; r < region_.rowEnd; ++r) {
        float* const row = cells + Index(r, 0);
        if (r < old.rowBegin || r >= old.rowEnd || old.Empty()) {
            std::fill(row + region_.colBegin, row + region_.colEnd, outside_);
        } else {
            std::fill(row + region_.colBegin, row + old.colBegin, outside_);
            std::fill(row + old.colEnd, row + region_.colEnd, outside_);
        }
    }
}

// Room for the rounding of the bound's own arithmetic and of the cells' quotients.
constexpr double kMagnitudeMargin = 1.0 + 1.0 / (1 << 20);

void CellGrid::TakeMagnitude(float v)
{
    const double m = std::fabs(static_cast<double>(v));
    if (!(m <= magnitude_))
        magnitude_ = std::isnan(m) ? std::numeric_limits<double>::infinity() : m;
}

bool CellGrid::MayOverflowDividingBy(float f) const
{
    return !(magnitude_ / std::fabs(static_cast<double>(f)) * kMagnitudeMargin < std::numeric_limits<float>::max());
}

void CellGrid::AllowDivisionBy(float f)
{
    if (f < 0.0f && f > -1.0f)
        Widen(Whole());
    else
        outside_ = outside_ / f;
    magnitude_ = magnitude_ / std::fabs(static_cast<double>(f)) * kMagnitudeMargin;
}

void CellGrid::DivideRows(float f, int32_t rowBegin, int32_t rowEnd)
{
    float* const cells = cells_.get();
    const int64_t ahead = kRowsAhead * int64_t{cols_};
    const int64_t last = int64_t{std::min(rowEnd, region_.rowEnd)} * cols_;
    ForEachStretch(region_, cols_, rowBegin, rowEnd, [&](int64_t at, int64_t n) {
        if (n < cols_ && at + ahead < last)
            PrefetchForWriting(cells + at + ahead, n);
        DivideAll(cells + at, n, f);
        return true;
    });
}

int64_t CellGrid::DivideRowsUntilOverflow(float f, int32_t rowBegin, int32_t rowEnd)
{
    float* const cells = cells_.get();
    int64_t stopped = Count();
    ForEachStretch(region_, cols_, rowBegin, rowEnd, [&](int64_t at, int64_t n) {
        const int64_t kept = DivideUntilOverflow(cells + at, n, f);
        if (kept < n)
            stopped = at + kept;
        return kept == n;
    });
    return stopped;
}

int64_t CellGrid::FirstOverflow(float f, int32_t rowBegin, int32_t rowEnd) const
{
    const float* const cells = cells_.get();
    int64_t first = Count();
    ForEachStretch(region_, cols_, rowBegin, rowEnd, [&](int64_t at, int64_t n) {
        const int64_t finite = FirstNotFinite(cells + at, n, f);
        if (finite < n)
            first = at + finite;
        return finite == n;
    });
    return first;
}

void CellGrid::DivideRowsBefore(float f, int32_t rowBegin, int32_t rowEnd, int64_t stop)
{
    float* const cells = cells_.get();
    ForEachStretch(region_, cols_, rowBegin, rowEnd, [&](int64_t at, int64_t n) {
        if (at >= stop)
            return false;
        DivideAll(cells + at, std::min(n, stop - at), f);
        return true;
    });
}
