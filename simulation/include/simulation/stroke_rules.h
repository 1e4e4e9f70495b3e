#pragma once
// The rules a stroke applies at every step, written once for the walk and the reach: a
// position brought back onto the grid, a value brought back into range, the value below
// which a stroke ends, where a stroke branches and the value its children get. The option each rule depends on is a template argument, so
// that the walk reads it once per tree.

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/arith.h"

// The value a stroke must reach to be laid at all.
constexpr double kStrokeThreshold = 0.1;

inline bool Alive(float value) { return static_cast<double>(value) >= kStrokeThreshold; }

// "Boundaries" checked: clamp into 0 .. size - 1. Otherwise wrap: add size to a negative
// position, then take the remainder by size.
template <bool kClamp>
inline int32_t PositionOnGrid(int32_t x, int32_t size)
{
    if constexpr (kClamp) {
        if (x < 0)
            x = 0;
        if (x >= size)
            x = size - 1;
    } else {
        // A step leaves the grid by one cell at most, so one addition or subtraction brings
        // it back, and the remainder is then x itself; only a position further off needs the
        // division.
        if (x < 0)
            x += size;
        else if (x >= size)
            x -= size;
        if (x < 0 || x >= size)
            x = IntMod(x, size);
    }
    return x;
}

// "Circular" checked: a negative value moves up by 1.0 once, then fmod(v, 1.0) in double
// precision, rounded to single. Otherwise clamp into 0 .. 1, a NaN becoming 0.
template <bool kCircular>
inline float NormalizedValue(float v)
{
    if constexpr (kCircular) {
        if (v < 0.0f)
            v = v + 1.0f;
        // The values strokes meet lie mostly in 0 .. 2, where the remainder is v or v - 1,
        // both exact in single precision; fmod gives the same there, only slower.
        if (v >= 0.0f && v < 1.0f)
            return v;
        if (v >= 1.0f && v < 2.0f)
            return v - 1.0f;
        return static_cast<float>(std::fmod(static_cast<double>(v), 1.0));
    } else {
        v = v >= 0.0f ? v : 0.0f;
        return v > 1.0f ? 1.0f : v;
    }
}

// The value every child of a branching of `value` gets when it lives ("* lastVal" times
// the value, normalised); a child that dies gets 0.
template <bool kCircular>
inline float ChildValue(float value, float rcRange)
{
    return NormalizedValue<kCircular>(value * rcRange);
}

// The deepest depth before the depth counter, a 32-bit signed one, wraps.
constexpr int64_t kMaxDepth = std::numeric_limits<int32_t>::max();

// Straight steps from depth d until the depth, counting on as a 32-bit signed counter
// that wraps, is a multiple of m (not 0): the cell where the stroke branches.
inline int64_t StepsToBranch(int32_t d, int32_t m)
{
    const int64_t magnitude = m < 0 ? -int64_t{m} : int64_t{m};
    const auto toMultiple = [magnitude](int64_t x) {
        int64_t rem = x % magnitude;
        if (rem < 0)
            rem += magnitude;
        return rem == 0 ? 0 : magnitude - rem;
    };
    const int64_t steps = toMultiple(d);
    if (d + steps <= kMaxDepth)
        return steps;
    return (kMaxDepth - d + 1) + toMultiple(std::numeric_limits<int32_t>::min());
}
