#pragma once
// What the last paint left on a surface's bitmap: which cells may show anything but black.
// A later paint of the same layout repaints those and the cells its dance may have lit,
// and leaves the rest, which already show the black of a zero.

#include <cstdint>

#include "simulation/cell_box.h"

// How cells lie on the bitmap: the bitmap's size (and how often anything else has drawn on
// it), the squares' edge and the grid's size.
struct PaintLayout {
    int bitmapWidth = 0;
    int bitmapHeight = 0;
    uint64_t drawnElsewhere = 0;
    int32_t side = 0;
    int32_t rows = 0;
    int32_t cols = 0;
    friend bool operator==(const PaintLayout&, const PaintLayout&) = default;
};

class PaintRecord {
public:
    // The cells of `layout` that may show anything but black: the whole grid unless the
    // last paint was of this layout.
    CellBox MayShowColour(const PaintLayout& layout) const
    {
        return known_ && layout_ == layout ? lit_ : CellBox::Whole(layout.rows, layout.cols);
    }
    // After a paint that left every cell outside `lit` black.
    void Painted(const PaintLayout& layout, const CellBox& lit)
    {
        known_ = true;
        layout_ = layout;
        lit_ = lit;
    }
    // Before a paint, which may not end.
    void Forget() { known_ = false; }

private:
    bool known_ = false;
    PaintLayout layout_;
    CellBox lit_;
};
