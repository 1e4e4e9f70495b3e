#pragma once
// Building a dance from the texts of the window's fields: the part of the Lines action
// that needs no window, shared by the window and the renderer.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/memory_limits.h"
#include "simulation/defaults.h"
#include "simulation/random_source.h"
#include "simulation/worm_dance.h"

struct DanceFields {
    std::string nWorms = kDefaults.nWorms;
    std::string side = kDefaults.side;             // "Pixel size"
    std::string maxLength = kDefaults.maxLength;   // "Length"
    std::string rcRange = kDefaults.rcRange;       // "* lastVal"
};

// Reads the fields in the order N worms, Pixel size, Length, * lastVal (the first that
// does not convert is reported), refuses parameters that cannot be built, and builds the
// dance with every worm initialised and seeded in turn, drawing from `random`. When it
// raises, nothing is kept; no draw has been made unless memory ran out part-way through
// the worms. `runBytes` is what the run around the dance will take beyond PictureBytes (a
// renderer's frames and animation), refused together with the dance. `budget` is
// DanceMemoryBudget() as the caller read it (a run that builds one dance reads it once),
// or none to read it afresh.
std::unique_ptr<cWormDance> BuildDance(const DanceFields& fields, PictureSize& image, RandomSource& random,
                                       uint64_t runBytes = 0, std::optional<uint64_t> budget = std::nullopt);

// Refuses, with ParameterError, N worms below 0 and a Pixel size below 0 or beyond the
// picture. A Pixel size of 0 passes: building then divides by zero.
void CheckDanceRange(int32_t nWorms, int32_t side, int width, int height);

// Refuses, with ParameterError, a dance that does not fit `budget` (DanceMemoryBudget(),
// read afresh when none is given) beside `runBytes` more. Returns the budget the dance and
// its picture fit in (less runBytes).
uint64_t CheckDanceFits(int32_t nWorms, int32_t side, int width, int height, uint64_t runBytes = 0,
                        std::optional<uint64_t> budget = std::nullopt);
// Whether a dance fits a budget: its bytes and the picture's together.
bool DanceFits(int32_t nWorms, int32_t side, int width, int height, uint64_t budget);

// The bytes a new dance and its picture may take: the smallest of a quarter of the
// machine's memory (so that the old dance and the new one fit together while Lines replaces
// one with the other), the room left in the memory cgroup and the room left under the
// address-space limit. The last two already hold whatever the process has, an old dance
// included.
uint64_t DanceMemoryBudget(const MemoryLimits& limits);
uint64_t DanceMemoryBudget();   // from the running system's limits, read afresh

// The bytes a dance of these parameters takes from the system: the dance record, its worm
// array, every grid and the strongest values a generation gathers for its paint (a value
// a cell), each with the allocator's overheads.
uint64_t DanceBytes(int32_t nWorms, int32_t side, int width, int height);
// The part of DanceBytes that the session's strongest values take, beside the dance itself.
uint64_t StrongestValuesBytes(int32_t side, int width, int height);
// The bytes painting and showing or writing the picture may still take once the dance is
// built: the bitmap, one copy of it (the PNG writer's conversion, the window's display) and
// room for the work around them (the stroke walk's frames, painting's scratch, the stack,
// the PNG encoder, an error box) and the row pool's threads (ThreadBytes() each).
uint64_t PictureBytes(int width, int height);
// The part of PictureBytes that the bitmap and its copy take.
uint64_t CanvasBytes(int width, int height);
// The bytes the dance's tree table may take (TreeTable::kDefaultRoom at most): what the
// budget leaves beside the dance and its picture.
uint64_t TreeTableRoom(int32_t nWorms, int32_t side, int width, int height, uint64_t budget);
