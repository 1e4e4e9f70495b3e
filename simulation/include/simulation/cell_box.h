#pragma once
// A box of cells: the rows rowBegin .. rowEnd - 1 and the columns colBegin .. colEnd - 1 of a
// grid. A box with no row or no column is empty.

#include <algorithm>
#include <cstdint>

struct CellBox {
    int32_t rowBegin = 0;
    int32_t rowEnd = 0;
    int32_t colBegin = 0;
    int32_t colEnd = 0;

    static constexpr CellBox Whole(int32_t rows, int32_t cols) { return {0, rows, 0, cols}; }

    constexpr bool Empty() const { return rowBegin >= rowEnd || colBegin >= colEnd; }
    constexpr int32_t Rows() const { return Empty() ? 0 : rowEnd - rowBegin; }
    constexpr int32_t Cols() const { return Empty() ? 0 : colEnd - colBegin; }
    constexpr int64_t Count() const { return int64_t{Rows()} * Cols(); }
    constexpr bool Contains(const CellBox& b) const
    {
        return b.Empty() || (rowBegin <= b.rowBegin && b.rowEnd <= rowEnd && colBegin <= b.colBegin && b.colEnd <= colEnd);
    }

    // The smallest box holding both.
    constexpr CellBox Union(const CellBox& b) const
    {
        if (Empty())
            return b.Empty() ? CellBox{} : b;
        if (b.Empty())
            return *this;
        return {std::min(rowBegin, b.rowBegin), std::max(rowEnd, b.rowEnd), std::min(colBegin, b.colBegin),
                std::max(colEnd, b.colEnd)};
    }

    // The cells in both; an empty box when they do not meet.
    constexpr CellBox Intersect(const CellBox& b) const
    {
        const CellBox box{std::max(rowBegin, b.rowBegin), std::min(rowEnd, b.rowEnd), std::max(colBegin, b.colBegin),
                          std::min(colEnd, b.colEnd)};
        return box.Empty() ? CellBox{} : box;
    }

    friend constexpr bool operator==(const CellBox&, const CellBox&) = default;
};
