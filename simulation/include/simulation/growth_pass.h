#pragma once
// What growing stroke trees needs besides the worms: the random source every draw comes
// from, the run's options, the walk's stack of open branchings and the threads that lay
// trees met again side by side. The caller owns them all (a dance session, a test); the
// model keeps none.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "simulation/dance_options.h"
#include "simulation/random_source.h"

class RowPool;   // platform/row_pool.h

// A branching of the walk whose children are not all taken yet. Every child of one
// branching gets either 0, which dies at once, or the same value: the branching's value
// times "* lastVal", normalised; so that value is worked out once.
struct StrokeFrame {
    int32_t depth;
    int32_t r;
    int32_t c;
    float childValue;
    uint8_t dir;
    uint8_t next;    // index of the next child to take
};

// The walk's stack, kept from one tree to the next, so that growing allocates only while a
// tree is larger than any before. Its frames are written before they are read, so fresh
// room is left as the system gives it: pages no frame reaches are never touched.
class StrokeFrames {
public:
    StrokeFrame* Data() const { return frames_.get(); }
    std::size_t Capacity() const { return capacity_; }
    // Room for `capacity` frames, the first `kept` of them as they were. Raises
    // std::bad_alloc, leaving the frames as they were.
    void Enlarge(std::size_t capacity, std::size_t kept)
    {
        std::unique_ptr<StrokeFrame[]> grown(new StrokeFrame[capacity]);
        std::copy(frames_.get(), frames_.get() + kept, grown.get());
        frames_ = std::move(grown);
        capacity_ = capacity;
    }

private:
    std::unique_ptr<StrokeFrame[]> frames_;
    std::size_t capacity_ = 0;
};

struct GrowthPass {
    RandomSource& random;
    const DanceOptions& options;
    StrokeFrames& frames;
    RowPool& pool;
};
