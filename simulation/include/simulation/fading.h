#pragma once
// Fading the cells of every worm of a dance by one factor.

#include <cstdint>

#include "simulation/worm.h"

class RowPool;   // platform/row_pool.h

// Divides every cell of worms[0 .. nWorms - 1] by f (not 0), working only in the worms'
// regions (the zero outside them is divided once per worm) and sharing large passes among
// the threads of `pool`. When |f| < 1 a quotient can leave the single range:
// the first such cell, in the order worm, row, column, raises FloatOverflow, the cells
// before it faded and the cells from it on as they were, whatever the number of threads.
void FadeWorms(cWorm* worms, int32_t nWorms, float f, RowPool& pool);

// Whether dividing the cells of worms[0 .. nWorms - 1] by f could overflow one of them:
// only then can FadeWorms raise, and only then does the order of the worms' fading matter.
bool FadeMayOverflow(const cWorm* worms, int32_t nWorms, float f);
