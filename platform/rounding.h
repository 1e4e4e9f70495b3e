#pragma once
// The one rounding rule of the conversions: to nearest, ties to even.

#include <cstdint>

// Whether a value whose kept bits are `kept` rounds up, given the first dropped bit
// (`half`) and whether any later dropped bit, or anything beyond the bits, is nonzero.
inline bool RoundsUp(uint64_t kept, bool half, bool below)
{
    return half && (below || (kept & 1) != 0);
}
