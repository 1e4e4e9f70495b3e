#pragma once
// A value of the 80-bit extended format (64-bit significand), held exactly in integers so
// that every processor computes the same values with it, whatever its own long double is.

#include <cstdint>
#include <optional>

// (-1)^negative * significand * 2^exponent. A normal value has the significand's top bit
// set; a subnormal one has the smallest exponent; zero has significand 0 and exponent 0.
struct Extended {
    bool negative = false;
    uint64_t significand = 0;
    int32_t exponent = 0;

    // The exponents of the format's smallest subnormal and of its largest values.
    static constexpr int32_t kMinExponent = -16445;
    static constexpr int32_t kMaxExponent = 16320;

    bool operator==(const Extended&) const = default;
};

// Rounded to single precision, to nearest with ties to even, gradual underflow included,
// as the x87 stores a value; nullopt where the single range overflows.
std::optional<float> RoundToSingle(const Extended& value);
