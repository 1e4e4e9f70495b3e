#pragma once
// Arithmetic with the run time's error semantics: faults become errors instead of
// undefined behaviour or silent infinities.

#include <cmath>
#include <cstdint>

#include "platform/errors.h"
#include "platform/extended.h"
#include "platform/float_model.h"

// Rounds to single precision (to nearest); a finite value beyond the single range
// raises FloatOverflow, as storing it would.
inline float StoreSingle(long double v)
{
    const float f = static_cast<float>(v);
    if (std::isinf(f) && !std::isinf(v))
        throw FloatOverflow();
    return f;
}

// The same for an extended value: rounded to single precision (to nearest), raising
// FloatOverflow beyond the single range.
inline float StoreSingle(const Extended& v)
{
    if (const auto f = RoundToSingle(v))
        return *f;
    throw FloatOverflow();
}

// Signed division truncating toward zero; raises DivisionByZero for a zero divisor.
// INT32_MIN div -1 wraps to INT32_MIN instead of trapping.
inline int32_t IntDiv(int32_t a, int32_t b)
{
    if (b == 0)
        throw DivisionByZero();
    if (b == -1)
        return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
    return a / b;
}

// Remainder of signed truncating division (sign of the dividend); raises DivisionByZero
// for a zero divisor. x mod -1 is 0 for every x, INT32_MIN included.
inline int32_t IntMod(int32_t a, int32_t b)
{
    if (b == 0)
        throw DivisionByZero();
    if (b == -1)
        return 0;
    return a % b;
}

// 32-bit two's-complement addition that wraps instead of overflowing.
inline int32_t WrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
