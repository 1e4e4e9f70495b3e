#pragma once
// A worm's cells, row-major, and the box of them that may hold anything other than one
// zero (the region). Every cell outside the region holds Outside(), +0.0 or -0.0 (a fade
// factor below 0 turns one into the other), so fading, the strongest-value pass and
// painting can skip it: a zero never wins the strongest value and paints black. The memory
// outside the region holds zeros but not their signs: reads through operator[] and At give
// every cell's value, Row gives the memory, to be read inside the region only. Every
// member that writes keeps the region true, widening it (and writing Outside() into the
// cells it takes in) before anything else can land outside it.

#include <cstdint>
#include <memory>

#include "simulation/cell_box.h"
#include "simulation/grid_pages.h"

class CellGrid {
public:
    // rows x cols cells, all +0.0, the region empty. The memory comes as fresh zero pages,
    // of which those no tree reaches are never written, however often grids are made and
    // freed: a share of `shared` (the dance's, see SharedPages), or a mapping of its own
    // where none is given. Raises std::bad_alloc.
    void Allocate(int32_t rows, int32_t cols, GridPages* shared = nullptr);
    // The pages `count` grids of rows x cols cells share. Raises std::bad_alloc.
    static GridPages SharedPages(int32_t rows, int32_t cols, uint64_t count);
    // The bytes `count` grids of `cells` cells take from the system in their shared pages.
    static uint64_t BytesFor(int64_t cells, uint64_t count);
    // Every cell +0.0; the region is empty.
    void Clear();
    // Every cell v.
    void Fill(float v);
    void Set(int32_t r, int32_t c, float v);
    void Set(int64_t index, float v);
    // Makes the region hold `box` (cut to the grid) too, for writes to come inside it.
    // The cells it takes in get Outside() written into them.
    void Widen(const CellBox& box);
    // The cells for writes inside the region only: the stroke walk's, after Widen by the
    // tree's whole reach. The walk lays normalised values, of magnitude 1 at most.
    float* WritableInRegion()
    {
        TakeMagnitude(1.0f);
        return cells_.get();
    }

    float operator[](int64_t index) const
    {
        return At(static_cast<int32_t>(index / cols_), static_cast<int32_t>(index % cols_));
    }
    float At(int32_t r, int32_t c) const { return InRegion(r, c) ? cells_[Index(r, c)] : outside_; }
    // Row r's memory, for reads inside the region.
    const float* Row(int32_t r) const { return cells_.get() + int64_t{r} * cols_; }
    const CellBox& Region() const { return region_; }
    float Outside() const { return outside_; }
    bool InRegion(int32_t r, int32_t c) const
    {
        return r >= region_.rowBegin && r < region_.rowEnd && c >= region_.colBegin && c < region_.colEnd;
    }
    CellBox Whole() const { return CellBox::Whole(rows_, cols_); }
    int32_t Rows() const { return rows_; }
    int32_t Cols() const { return cols_; }
    int64_t Count() const { return int64_t{rows_} * cols_; }
    int64_t Index(int32_t r, int32_t c) const { return int64_t{r} * cols_ + c; }

    // Fading, which may share one grid's rows among threads: AllowDivisionBy once on the
    // calling thread (it divides Outside(); with a factor between -1 and 0, which may stop
    // at an overflow part-way, the signs of the zeros would differ before and after that
    // cell, so the region becomes the whole grid), then the divisions, each over rows of
    // its own. Each divides the region's cells in rows rowBegin .. rowEnd - 1, in row-major
    // order.
    void AllowDivisionBy(float f);
    // Whether dividing by f (before AllowDivisionBy) could overflow a cell: false while a
    // bound kept on the cells' magnitudes stays below the single range divided by |f|.
    bool MayOverflowDividingBy(float f) const;
    // For |f| >= 1, where no quotient can leave the single range.
    void DivideRows(float f, int32_t rowBegin, int32_t rowEnd);
    // Stops at the first cell whose quotient is not a finite single (an overflow), leaving
    // it and the cells after it as they were; returns its index, or Count().
    int64_t DivideRowsUntilOverflow(float f, int32_t rowBegin, int32_t rowEnd);
    // The index of the first such cell, or Count(); changes nothing.
    int64_t FirstOverflow(float f, int32_t rowBegin, int32_t rowEnd) const;
    // Divides only the cells before index `stop` (all of whose quotients are finite).
    void DivideRowsBefore(float f, int32_t rowBegin, int32_t rowEnd, int64_t stop);

private:
    static uint64_t BytesOf(int64_t cells);

    // Raises the magnitude bound to |v| (a NaN to infinity).
    void TakeMagnitude(float v);

    std::shared_ptr<float[]> cells_;   // keeps its pages, shared or not, mapped
    int32_t rows_ = 0;
    int32_t cols_ = 0;
    CellBox region_;
    float outside_ = 0.0f;
    double magnitude_ = 0.0;   // no cell's magnitude is above it
};
