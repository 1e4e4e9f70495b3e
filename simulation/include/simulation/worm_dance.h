#pragma once
// One run of the simulation: the worms, the size of their grids and the picture they are
// built for.

#include <cstdint>
#include <memory>

#include "simulation/picture_size.h"
#include "simulation/tree_table.h"
#include "simulation/worm.h"

class RowPool;   // platform/row_pool.h

class cWormDance {
public:
    PictureSize& image;                 // not owned; read for its size
    std::unique_ptr<cWorm[]> worms;     // nWorms of them, owned
    int32_t nWorms;
    int32_t side;                       // edge of one cell on the picture, in pixels
    int32_t cols;                       // picture width div side
    int32_t rows;                       // picture height div side
    TreeTable treeTable;                // the trees grown so far, for laying them again

    // Stores the parameters and makes the worms, none of them initialised. Draws nothing.
    // A side of 0 raises DivisionByZero.
    cWormDance(int32_t nWorms, PictureSize& image, int32_t side);

    // Every worm, in index order, turns its heading and grows one stroke tree, the trees
    // together laying at most GenerationBudget(Length) values, or `budget` (see
    // GrowthBudget).
    void NextGeneration(const GrowthPass& pass);
    void NextGeneration(const GrowthPass& pass, int64_t budget);
    // Divides every cell by the fade factor `f` (FadeFactorOf the Fade factor's text);
    // a factor of 0, either zero, fades nothing. Large passes share `pool`'s threads.
    void Fade(float f, RowPool& pool);
};
