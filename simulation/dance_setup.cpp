#include "simulation/dance_setup.h"

#include <algorithm>
#include <new>
#include <unistd.h>

#include "platform/arith.h"
#include "platform/convert.h"
#include "platform/errors.h"

namespace {

std::string MemoryMessage(int32_t nWorms, int32_t side, int width, int height)
{
    const int rows = side > 0 ? height / side : 0;
    const int cols = side > 0 ? width / side : 0;
    return "Not enough memory for " + std::to_string(nWorms) + " worms of " + std::to_string(rows)
        + " \u00d7 " + std::to_string(cols) + " cells";
}

} // namespace

uint64_t DanceMemoryBudget()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return uint64_t{1} << 30;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 4;
}

uint64_t DanceBytes(int32_t nWorms, int32_t side, int width, int height)
{
    const uint64_t n = static_cast<uint64_t>(std::max(nWorms, 0));
    uint64_t perWorm = sizeof(cWorm);
    if (side > 0)
        perWorm += static_cast<uint64_t>(width / side) * static_cast<uint64_t>(height / side) * sizeof(float);
    return sizeof(cWormDance) + n * perWorm;
}

void CheckDanceRange(int32_t nWorms, int32_t side, int width, int height)
{
    if (nWorms < 0)
        throw ParameterError("N worms must be 0 or more, not " + std::to_string(nWorms));
    const int limit = std::min(width, height);
    if (side < 0 || side > limit)
        throw ParameterError("Pixel size must be from 1 to " + std::to_string(limit) + ", not "
                             + std::to_string(side));
}

void CheckDanceFits(int32_t nWorms, int32_t side, int width, int height)
{
    if (DanceBytes(nWorms, side, width, height) <= DanceMemoryBudget())
        return;
    throw ParameterError(MemoryMessage(nWorms, side, width, height));
}

std::unique_ptr<cWormDance> BuildDance(const DanceFields& fields, PictureSize& image)
{
    const int32_t nWorms = StrToInt(fields.nWorms);
    const int32_t side = StrToInt(fields.side);
    const int32_t maxLength = StrToInt(fields.maxLength);
    const float rcRange = StoreSingle(StrToFloat(fields.rcRange));

    const int width = image.Width();
    const int height = image.Height();
    CheckDanceRange(nWorms, side, width, height);
    CheckDanceFits(nWorms, side, width, height);

    try {
        auto dance = std::make_unique<cWormDance>(nWorms, image, side);
        for (int32_t k = 0; k < nWorms; ++k) {
            dance->worms[k].Init(dance->cols, dance->rows, maxLength, rcRange);
            dance->worms[k].Seed();
        }
        return dance;
    } catch (const std::bad_alloc&) {
        throw ParameterError(MemoryMessage(nWorms, side, width, height));
    }
}
