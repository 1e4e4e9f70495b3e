#pragma once
// Building a dance from the texts of the window's fields: the part of the Lines action
// that needs no window, shared by the window and the renderer.

#include <cstdint>
#include <memory>
#include <string>

#include "simulation/defaults.h"
#include "simulation/worm_dance.h"

struct DanceFields {
    std::string nWorms = kDefaults.nWorms;
    std::string side = kDefaults.side;             // "Pixel size"
    std::string maxLength = kDefaults.maxLength;   // "Length"
    std::string rcRange = kDefaults.rcRange;       // "* lastVal"
};

// Reads the fields in the order N worms, Pixel size, Length, * lastVal (the first that
// does not convert is reported), refuses parameters that cannot be built, and builds the
// dance with every worm initialised and seeded in turn. When it raises, nothing is kept;
// no draw has been made unless memory ran out part-way through the worms.
std::unique_ptr<cWormDance> BuildDance(const DanceFields& fields, PictureSize& image);

// Refuses, with ParameterError, N worms below 0 and a Pixel size below 0 or beyond the
// picture. A Pixel size of 0 passes: building then divides by zero.
void CheckDanceRange(int32_t nWorms, int32_t side, int width, int height);

// Refuses, with ParameterError, a dance whose memory would exceed DanceMemoryBudget().
void CheckDanceFits(int32_t nWorms, int32_t side, int width, int height);

// Bytes one dance may take: a quarter of the machine's memory, so that the old dance and
// the new one fit together while Lines replaces one with the other.
uint64_t DanceMemoryBudget();
// The bytes a dance of these parameters takes (its worms and their grids).
uint64_t DanceBytes(int32_t nWorms, int32_t side, int width, int height);
