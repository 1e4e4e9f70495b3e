#pragma once
// The exact reading of a decimal number into the extended format.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/extended.h"

// digits * 10^exponent10, the digits all '0' to '9' (none at all reads as 0), rounded
// once to the nearest extended value, ties to even, with gradual underflow; nullopt where
// it is beyond the extended range. The result is not negative.
std::optional<Extended> DecimalToExtended(std::string_view digits, int64_t exponent10);
