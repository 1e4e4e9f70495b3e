#pragma once
// Painting a dance: every cell a square of side x side pixels, coloured by the strongest
// value any worm holds there, on the green ramp or (with "White") the grey one.

#include "picture/paint_state.h"
#include "picture/picture_surface.h"
#include "platform/row_pool.h"
#include "simulation/dance_options.h"
#include "simulation/worm_dance.h"

// Repaints every cell of the dance onto the surface's bitmap, on the ramp "White" chooses.
// Rows run along x and columns along y; the strip no cell covers keeps what earlier paints
// left, and nothing outside the bitmap is written. `state` is this surface's: what the
// last paint left, and the scratch; the pixels it wrote are added to `state.changed`.
// Large paints share `pool`'s threads.
void Render(const cWormDance& dance, PictureSurface& surface, const DanceOptions& options, PaintState& state,
            RowPool& pool);

// The pixel rows firstRow .. firstRow + rows.height - 1 of the dance's picture (its grid
// the picture's width and height div the Pixel size, as a dance shown the picture through
// a TransposedSurface has), `rows.width` pixels wide, as Render leaves them on a fresh
// bitmap of `ground`: every cell painted, the strip no cell covers `ground`. So a run that
// shows only its last picture can make it a few rows at a time, never all of it at once.
// Reads the dance only: several threads may paint rows of one dance at once.
void RenderRows(const cWormDance& dance, const DanceOptions& options, uint32_t ground, int firstRow,
                const Bitmap& rows);
