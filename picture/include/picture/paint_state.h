#pragma once
// What painting keeps from one paint of a surface to the next: its record of what it left
// on the bitmap, and each part's scratch, so that painting allocates only while a paint is
// larger than any before. Its owner (a dance session, a test) keeps one per surface.

#include <cstdint>
#include <vector>

#include "picture/paint_record.h"
#include "picture/pixel_box.h"

// One part's strongest values and pixels of a band.
struct BandScratch {
    std::vector<float> strongest;
    std::vector<uint32_t> pixels;
};

struct PaintState {
    PaintRecord record;
    std::vector<BandScratch> bands;   // one per part of a paint
    PixelBox changed;                 // the pixels the paints since it was last taken wrote
};
