#pragma once
// The strongest value each cell holds over a dance's worms, gathered worm by worm while a
// generation lays their trees, so that painting reads one grid instead of every worm's
// cells again once they have left the caches.

#include <cstdint>
#include <vector>

#include "simulation/cell_box.h"
#include "simulation/worm.h"

class RowPool;   // platform/row_pool.h

// strongest[c] = the larger of itself and row[c]; an equal value changes nothing.
void TakeStronger(float* strongest, const float* row, int32_t n);

class StrongestValues {
public:
    // Nothing gathered.
    void Forget() { gathered_ = false; }
    // Starts gathering afresh: every cell's strongest value is +0.0.
    void Begin();
    // Takes in the regions of worms[0 .. count - 1]: each cell's strongest value becomes
    // the larger of itself and the worm's (an equal value changes nothing, so the order of
    // the worms does not matter). Large passes share `pool`'s threads. Raises
    // std::bad_alloc, leaving nothing gathered.
    void Take(const cWorm* worms, int32_t count, RowPool& pool);
    // The dance's whole generation was taken in.
    void Gathered() { gathered_ = true; }

    // Whether the values are those of the last generation, taken in whole.
    bool IsGathered() const { return gathered_; }
    // The cells gathered; outside it every cell's strongest value is +0.0.
    const CellBox& Box() const { return box_; }
    // Row r's values, from Box().colBegin on; r within Box().
    const float* Row(int32_t r) const
    {
        return values_.data() + int64_t{r - box_.rowBegin} * box_.Cols();
    }

private:
    float* RowToWrite(int32_t r) { return values_.data() + int64_t{r - box_.rowBegin} * box_.Cols(); }
    // Makes the box hold `box` too, its new cells +0.0.
    void Widen(const CellBox& box);

    std::vector<float> values_;   // the box's rows, one after another
    CellBox box_;
    bool gathered_ = false;
};
