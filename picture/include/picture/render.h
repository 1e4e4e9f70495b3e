#pragma once
// Painting a dance: every cell a square of side x side pixels, coloured by the strongest
// value any worm holds there, on the green ramp or (with "White") the grey one.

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
