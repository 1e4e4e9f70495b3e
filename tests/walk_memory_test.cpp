// Memory running out while a tree grows: when the stroke walk's frames grow, the cells
// laid so far stay laid and the random source holds every draw made before the failure;
// when the tree's record is put together, the record is given up and the next one is
// whole. This binary replaces operators new and new[], so that a test can make one
// allocation fail.

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <string>
#include <new>
#include <vector>

#include "fakes.h"
#include "reference_model.h"
#include "simulation/growth_budget.h"
#include "simulation/worm.h"

namespace {
// The next allocation of at least this many bytes fails.
std::size_t gFailFrom = SIZE_MAX;
// The next allocation of exactly this many bytes fails.
std::size_t gFailAt = 0;
} // namespace

void* operator new(std::size_t size)
{
    if (size >= gFailFrom) {
        gFailFrom = SIZE_MAX;
        throw std::bad_alloc();
    }
    if (size == gFailAt) {
        gFailAt = 0;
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
    EXPECT_THROW(walked.Grow(Pass(), nothingKept, 30000), std::bad_alloc);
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

// With "Circular" every visit is taken down, and on a grid of one cell every visit is that
// cell's: the record's rounds, one a visit, grow with the tree, and their room runs out
// while the visits are counted. The record is given up; the same tree, met again, is taken
// down whole, and then laid from its record with the walk's cells and draws.
TEST_F(WalkMemory, ARecordGivenUpLeavesTheNextOneWhole)
{
    options.circular = true;
    const DanceFields fields{"1", "553", "5", "0.92"};
    const int64_t budget = GenerationBudget(5);
    CountingSurface probeSurface, tableSurface, walkSurface;
    const uint32_t built = random.State();
    auto probe = BuildDance(fields, probeSurface);
    random = RandomSource::AtState(built);
    auto table = BuildDance(fields, tableSurface);
    random = RandomSource::AtState(built);
    auto walked = BuildDance(fields, walkSurface);
    ASSERT_EQ(table->worms[0].CellCount(), 1);

    // A tree of over 4096 visits: its rounds need 4096 entries, 16 KiB.
    uint32_t start = random.State();
    while (probe->worms[0].Grow(Pass(), nothingKept, budget) <= 4096)
        start = random.State();

    for (int time = 0; time < 3; ++time) {
        const std::string at = "time " + std::to_string(time);
        random = RandomSource::AtState(start);
        if (time == 0)
            gFailAt = 4096 * sizeof(uint32_t);
        table->NextGeneration(Pass(), budget);
        EXPECT_EQ(gFailAt, 0u) << at << ": the allocation that was to fail was never made";
        gFailAt = 0;
        const uint32_t after = random.State();
        random = RandomSource::AtState(start);
        walked->worms[0].Grow(Pass(), nothingKept, budget);
        EXPECT_EQ(random.State(), after) << at;
        EXPECT_EQ(std::bit_cast<uint32_t>(table->worms[0].cells[0]), std::bit_cast<uint32_t>(walked->worms[0].cells[0])) << at;
        const TreeRecord* record = table->treeTable.Peek(TreeParamsOf(table->worms[0], false, true), start, budget);
        EXPECT_EQ(record != nullptr && record->replayable, time > 0) << at;
    }
}
