#include "simulation/dance_setup.h"

#include <algorithm>
#include <new>
#include <optional>

#include "platform/arith.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/thread_memory.h"
#include "platform/worker_threads.h"

namespace {

std::string MemoryMessage(int32_t nWorms, int32_t side, int width, int height)
{
    // A side of 0 gets past CheckDanceRange, so the message must not divide by it. Division drops
    // partial cells: height 553 with side 5 gives 110 rows.
    const int rows = side > 0 ? height / side : 0;
    const int cols = side > 0 ? width / side : 0;
    const char* const worms = nWorms == 1 ? " worm of " : " worms of ";
    return "Not enough memory for " + std::to_string(nWorms) + worms + std::to_string(rows) + " \u00d7 "
        + std::to_string(cols) + " cells";
}

} // namespace

uint64_t DanceMemoryBudget(const MemoryLimits& limits)
{
    uint64_t budget = limits.physical / 4;
    // An absent limit leaves the budget alone. With 8 GiB physical the start is 2 GiB, and a
    // cgroup room of 1 GiB lowers it to that.
    for (const std::optional<uint64_t>& room : {limits.cgroupRoom, limits.addressSpaceRoom}) {
        if (room)
            budget = std::min(budget, *room);
    }
    return budget;
}

uint64_t DanceMemoryBudget()
{
    return DanceMemoryBudget(CurrentMemoryLimits());
}

uint64_t DanceBytes(int32_t nWorms, int32_t side, int width, int height)
{
    const uint64_t n = static_cast<uint64_t>(std::max(nWorms, 0));
    int64_t cells = 0;
    if (side > 0)
        cells = int64_t{width / side} * int64_t{height / side};
    // An array of objects with destructors carries its length in front of it.
    const uint64_t wormArray = HeapBytes(sizeof(std::size_t) + n * sizeof(cWorm));
    return HeapBytes(sizeof(cWormDance)) + wormArray + CellGrid::BytesFor(cells, n)
           + StrongestValuesBytes(side, width, height);
}

uint64_t StrongestValuesBytes(int32_t side, int width, int height)
{
    const int64_t cells = side > 0 ? int64_t{width / side} * int64_t{height / side} : 0;
    // Held twice for a moment while their box widens.
    return 2 * HeapBytes(static_cast<uint64_t>(cells) * sizeof(float));
}

uint64_t PictureBytes(int width, int height)
{
    // Room for what else runs while the dance lives: the PNG encoder takes about 1 MiB,
    // painting's scratch a few KiB, the stroke walk's frames little for ordinary trees, the
    // window's save dialog with its file-system thread about 6 MiB; the rest is for the
    // stack's growth and an error box, which must still be shown.
    constexpr uint64_t kWorkingRoom = uint64_t{16} << 20;
    // A front end's session pool of WorkerThreadCount() threads, started with the session.
    const uint64_t rowPool = static_cast<uint64_t>(WorkerThreadCount() - 1) * ThreadBytes();
    return CanvasBytes(width, height) + kWorkingRoom + rowPool;
}

uint64_t CanvasBytes(int width, int height)
{
    const uint64_t pixels = static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0));
    return 2 * HeapBytes(pixels * sizeof(uint32_t));
}

void CheckDanceRange(int32_t nWorms, int32_t side, int width, int height)
{
    if (nWorms < 0)
        throw ParameterError("N worms must be 0 or more, not " + std::to_string(nWorms));
    // The shorter edge is the bound, so that at least one whole row and column fit.
    const int limit = std::min(width, height);
    if (side < 0 || side > limit)
        throw ParameterError("Pixel size must be from 1 to " + std::to_string(limit) + ", not "
                             + std::to_string(side));
}

bool DanceFits(int32_t nWorms, int32_t side, int width, int height, uint64_t budget)
{
    return DanceBytes(nWorms, side, width, height) + PictureBytes(width, height) <= budget;
}

uint64_t TreeTableRoom(int32_t nWorms, int32_t side, int width, int height, uint64_t budget)
{
    const uint64_t taken = DanceBytes(nWorms, side, width, height) + PictureBytes(width, height);
    // Compared before subtracting, because an unsigned difference below zero would wrap to a huge
    // room.
    return std::min(TreeTable::kDefaultRoom, budget > taken ? budget - taken : 0);
}

uint64_t CheckDanceFits(int32_t nWorms, int32_t side, int width, int height, uint64_t runBytes,
                        std::optional<uint64_t> given)
{
    const uint64_t budget = given ? *given : DanceMemoryBudget();
    // The first test guards the unsigned subtraction in the second.
    if (runBytes <= budget && DanceFits(nWorms, side, width, height, budget - runBytes))
        return budget - runBytes;
    throw ParameterError(MemoryMessage(nWorms, side, width, height));
}

std::unique_ptr<cWormDance> BuildDance(const DanceFields& fields, PictureSize& image, RandomSource& random,
                                       uint64_t runBytes, std::optional<uint64_t> budget)
{
    const int32_t nWorms = StrToInt(fields.nWorms);
    const int32_t side = StrToInt(fields.side);
    const int32_t maxLength = StrToInt(fields.maxLength);
    const float rcRange = StoreSingle(StrToFloat(fields.rcRange));

    const int width = image.Width();
    const int height = image.Height();
    CheckDanceRange(nWorms, side, width, height);
    const uint64_t room = CheckDanceFits(nWorms, side, width, height, runBytes, budget);

    try {
        auto dance = std::make_unique<cWormDance>(nWorms, image, side);
        dance->treeTable.SetRoom(TreeTableRoom(nWorms, side, width, height, room));
        // The worms' small grids share one mapping, which goes back to the system whole
        // with the dance.
        GridPages shared = CellGrid::SharedPages(dance->rows, dance->cols, static_cast<uint64_t>(nWorms));
        for (int32_t k = 0; k < nWorms; ++k) {
            dance->worms[k].Init(random, dance->cols, dance->rows, maxLength, rcRange, &shared);
            dance->worms[k].Seed(random);
        }
        return dance;
    } catch (const std::bad_alloc&) {
        throw ParameterError(MemoryMessage(nWorms, side, width, height));
    }
}
