// The stroke walk when memory runs out while its frames grow: the cells laid so far stay
// laid and the random source holds every draw made before the failure. This binary
// replaces operators new and new[], so that a test can make one allocation fail.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "fakes.h"
#include "reference_model.h"
#include "simulation/worm.h"

namespace {
// The next allocation of at least this many bytes fails.
std::size_t gFailFrom = SIZE_MAX;
} // namespace

void* operator new(std::size_t size)
{
    if (size >= gFailFrom) {
        gFailFrom = SIZE_MAX;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Arrays too (a sanitizer's run would otherwise serve them itself).
void* operator new[](std::size_t size) { return operator new(size); }

// These operators new take their memory from malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using WalkMemory = FreshStart;

TEST_F(WalkMemory, DrawsMadeBeforeAFailureStayMade)
{
    // Length 1 and "* lastVal" 1: every cell branches and no tree dies out, so the walk's
    // frames grow with the tree.
    cWorm walked;
    cWorm literal;
    for (cWorm* w : {&walked, &literal}) {
        w->Init(random, 110, 110, 1, 1.0f);
        w->Seed(random);
    }
    const uint32_t start = random.State();

    std::vector<reference::Lay> lays;
    reference::Grow({random, options}, literal, 5000, &lays);

    random = RandomSource::AtState(start);
    gFailFrom = 30000;   // bytes: not the walk's first room for frames, a later one
    EXPECT_THROW(walked.Grow(Pass(), 30000), std::bad_alloc);
    gFailFrom = SIZE_MAX;
    const uint32_t after = random.State();

    // The walk laid the first n values of the tree, for some n, and the random source is
    // where the literal model's is right after its n-th value.
    std::vector<float> cells(static_cast<std::size_t>(walked.CellCount()), 0.0f);
    int64_t differing = 0;
    for (int64_t i = 0; i < walked.CellCount(); ++i)
        differing += walked.cells[i] != 0.0f;
    bool found = false;
    for (std::size_t n = 0; n < lays.size() && !found; ++n) {
        const reference::Lay& lay = lays[n];
        differing -= cells[lay.index] != walked.cells[lay.index];
        cells[lay.index] = lay.cell;
        differing += cells[lay.index] != walked.cells[lay.index];
        found = differing == 0 && lay.stateAfter == after && n > 0;
    }
    EXPECT_TRUE(found) << "no prefix of the tree matches the cells and the random state left by the failure";
}
