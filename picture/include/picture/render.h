#pragma once
// Painting a dance: every cell a square of side x side pixels, coloured by the strongest
// value any worm holds there, on the green ramp or (with "White") the grey one.

#include <cstdint>
#include <vector>

#include "picture/paint_state.h"
#include "picture/picture_surface.h"
#include "platform/row_pool.h"
#include "simulation/dance_options.h"
#include "simulation/strongest_values.h"
#include "simulation/worm_dance.h"

// Repaints every cell of the dance onto the surface's bitmap, on the ramp "White" chooses.
// Rows run along x and columns along y; the strip no cell covers keeps what earlier paints
// left, and nothing outside the bitmap is written. `state` is this surface's: what the
// last paint left, and the scratch; the pixels it wrote are added to `state.changed`.
// Large paints share `pool`'s threads. `strongest`, when given and gathered, holds the
// strongest values of the dance's cells as they are now (its last generation's, taken by
// FadeAndGrow), which painting then reads instead of every worm's cells.
void Render(const cWormDance& dance, PictureSurface& surface, const DanceOptions& options, PaintState& state,
            RowPool& pool, const StrongestValues* strongest = nullptr);

// The pixel rows of a dance's picture (its grid the picture's width and height div the
// Pixel size, as a dance shown the picture through a TransposedSurface has), as Render
// leaves them on a fresh bitmap of `ground`: every cell painted, the strip no cell covers
// `ground`. So a run that shows only its last picture can make it a few rows at a time,
// never all of it at once. Each cell's colour is worked out once for a reader that asks
// for the rows from the top down: the rows of the grid's columns lie across its memory, so
// the colours of a band of columns are kept for all the pixel rows they cover. Reads the
// dance only: several of these may paint rows of one dance on threads of their own.
class PictureRows {
public:
    // The dance and the options outlive this.
    PictureRows(const cWormDance& dance, const DanceOptions& options, uint32_t ground, int width);

    // The most one of these takes beside itself for a picture `width` pixels wide: its
    // band's values and colours.
    static uint64_t ScratchBytes(int width);

    // The picture's rows firstRow .. firstRow + rows.height - 1, rows.width pixels wide.
    void Paint(int firstRow, const Bitmap& rows);

private:
    // Colours the band of the grid's columns that holds column c.
    void Colour(int32_t c);

    const cWormDance& dance_;
    const DanceOptions& options_;
    uint32_t ground_;
    int32_t paintedRows_;   // the grid's rows that meet the picture
    int coveredWidth_;      // the pixels of each pixel row the cells cover
    int32_t bandCols_;      // the grid's columns coloured together
    int32_t colBegin_ = 0;  // the columns coloured, colours_ holding column c's from
    int32_t colEnd_ = 0;    // (c - colBegin_) * paintedRows_ on
    std::vector<uint32_t> colours_;
    std::vector<float> strongest_;
};
