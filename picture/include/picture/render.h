#pragma once
// Painting a dance: every cell a square of side x side pixels, coloured by the strongest
// value any worm holds there, on the green ramp or (with "White") the grey one.

#include "picture/picture_surface.h"
#include "platform/color.h"
#include "simulation/worm_dance.h"

// Repaints every cell of the dance onto the surface's bitmap. Rows run along x and
// columns along y; the strip no cell covers keeps what earlier paints left, and nothing
// outside the bitmap is written.
void Render(const cWormDance& dance, PictureSurface& surface);

// The colour of one cell value on the live ramp ("White" asked once per channel).
TColor CellColor(float x);
