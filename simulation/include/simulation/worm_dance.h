#pragma once
// One run of the simulation: the worms, the size of their grids and the picture they are
// built for.

#include <cstdint>
#include <memory>

#include "simulation/picture_size.h"
#include "simulation/tree_table.h"
#include "simulation/worm.h"

class RowPool;           // platform/row_pool.h
class StrongestValues;   // simulation/strongest_values.h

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
    // A tick's Fade(f) and then NextGeneration(pass), with the same cells, draws and
    // errors, worked through the worms a block at a time so that a worm's cells are
    // faded, laid and read while they are in the caches (a factor that could overflow a
    // cell fades every worm first). A factor of 0 fades nothing, as before a first
    // generation. With `strongest`, the generation's strongest values are gathered into
    // it on the way where that saves painting's reading the worms' cells again (see
    // IsGathered): not for worms that make one block, nor for large regions whose passes
    // `pass.pool` shares among threads, nor where their room could not be had.
    void FadeAndGrow(float f, const GrowthPass& pass, StrongestValues* strongest);

private:
    // NextGeneration, fading each block of worms (or all of them as one) by f, unless 0,
    // before its trees and gathering its strongest values after them.
    void Generation(const GrowthPass& pass, int64_t budget, float f, StrongestValues* strongest, bool inBlocks);
    // The end of the block that starts at worm `begin`.
    int32_t BlockEnd(int32_t begin) const;
};
