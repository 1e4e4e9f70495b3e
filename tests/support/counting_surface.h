#pragma once
// The renderer's picture surface, counting its paints and carrying painting's record of
// what the last paint left on it, for tests that paint a dance's cells directly.

#include <cstdint>

#include "picture/paint_state.h"
#include "picture/pixel_surface.h"

class CountingSurface : public PixelSurface {
public:
    using PixelSurface::PixelSurface;

    void Changed() override { ++changes; }
    uint32_t Pixel(int x, int y) const { return Picture().Pixel(x, y); }

    int changes = 0;   // paints so far
    PaintState paint;  // painting's, for the paints of this surface
};
