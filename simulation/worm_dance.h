#pragma once
// One run of the simulation: the worms, the size of their grids and the picture they are
// painted on.

#include <cstdint>
#include <memory>

#include "platform/color.h"
#include "simulation/picture_surface.h"
#include "simulation/worm.h"

class cWormDance {
public:
    PictureSurface& image;              // not owned
    std::unique_ptr<cWorm[]> worms;     // nWorms of them, owned
    int32_t nWorms;
    int32_t side;                       // edge of one cell on the picture, in pixels
    int32_t cols;                       // picture width div side
    int32_t rows;                       // picture height div side

    // Stores the parameters and makes the worms, none of them initialised. Draws nothing.
    // A side of 0 raises DivisionByZero.
    cWormDance(int32_t nWorms, PictureSurface& image, int32_t side);

    // Every worm, in index order, turns its heading and grows one stroke tree.
    void NextGeneration();
    // Divides every cell by the live fade factor.
    void Fade();

    // Paints every cell onto the picture (picture/).
    void Render();
    // The colour of one cell value on the live ramp (picture/).
    static TColor CellColor(float x);
};
