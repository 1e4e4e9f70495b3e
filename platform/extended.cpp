#include "platform/extended.h"

#include <algorithm>
#include <bit>

#include "platform/bit_cast.h"
#include "rounding.h"

namespace {

constexpr int kSingleBits = 24;
constexpr int64_t kSingleMinExponent = -149; // the smallest subnormal single, 2^-149
constexpr int64_t kSingleMaxExponent = 104;  // the largest single is (2^24 - 1) * 2^104

} // namespace

std::optional<float> RoundToSingle(const Extended& value)
{
    const uint32_t sign = value.negative ? 0x80000000u : 0u;
    const uint64_t x = value.significand;
    if (x == 0)
        return BitCast<float>(sign);

    const auto length = static_cast<int64_t>(std::bit_width(x));
    const int64_t exponent = std::max<int64_t>(value.exponent + length - kSingleBits, kSingleMinExponent);
    const int64_t shift = exponent - value.exponent;
    uint64_t kept = 0;
    if (shift <= 0) {
        kept = x << -shift;
    } else if (shift <= 64) {
        kept = shift == 64 ? 0 : x >> shift;
        const bool half = (x >> (shift - 1) & 1) != 0;
        const bool below = (x & ((uint64_t{1} << (shift - 1)) - 1)) != 0;
        kept += RoundsUp(kept, half, below) ? 1 : 0;
    }
    // Beyond 64 places every bit is dropped, and the value lies below half the least step.
    int64_t scale = exponent;
    if (kept == uint64_t{1} << kSingleBits) {
        kept >>= 1;
        ++scale;
    }
    if (scale > kSingleMaxExponent)
        return std::nullopt;
    // A normal single stores its exponent biased, its leading bit implied; a subnormal one
    // (the smallest exponent, no leading bit) stores the significand alone.
    const bool normal = kept >> (kSingleBits - 1) != 0;
    const uint32_t bits = normal ? static_cast<uint32_t>(scale + 150) << 23 | static_cast<uint32_t>(kept & 0x7FFFFF)
                                 : static_cast<uint32_t>(kept);
    return BitCast<float>(sign | bits);
}
