#pragma once
// Painting a dance: every cell a square of side x side pixels, coloured by the strongest
// value any worm holds there, on the green ramp or (with "White") the grey one.

#include "picture/paint_state.h"
#include "picture/picture_surface.h"
#include "simulation/live_options.h"
#include "simulation/worm_dance.h"

// Repaints every cell of the dance onto the surface's bitmap, reading "White" once.
// Rows run along x and columns along y; the strip no cell covers keeps what earlier paints
// left, and nothing outside the bitmap is written. `state` is this surface's: what the
// last paint left, and the scratch.
void Render(const cWormDance& dance, PictureSurface& surface, const LiveOptions& options, PaintState& state);
