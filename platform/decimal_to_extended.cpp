#include "decimal_to_extended.h"

#include <algorithm>
#include <string>

#include "big_unsigned.h"
#include "rounding.h"

namespace {

constexpr int kExtendedBits = 64;
constexpr uint32_t kFivePowers[] = {1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125, 9765625,
                                    48828125, 244140625, 1220703125};
constexpr int kLargestFivePower = 13; // the largest power of 5 in 32 bits

// Beyond these decimal magnitudes the value surely overflows (the largest extended value
// is below 1.19 * 10^4932) or rounds to zero (half the smallest subnormal, 2^-16446, is
// above 1.8 * 10^-4951).
constexpr int64_t kOverflowDigitPosition = 4933;
constexpr int64_t kZeroMagnitude = -4951;

// Every number halfway between two neighbouring extended values (and the thresholds of
// overflow and of zero, which are such numbers) has at most 11515 significant digits:
// odd * 2^-j with odd < 2^65 and j <= 16446 is odd * 5^j / 10^j. A text with more digits
// rounds as its first ones followed by a single 1 would: both lie strictly between the same
// two of these numbers, once the digits left out are not all zero.
constexpr std::size_t kSignificantDigits = 11520;

BigUnsigned FromDigits(std::string_view digits, std::size_t bitsExpected)
{
    BigUnsigned n(bitsExpected);
    for (std::size_t at = 0; at < digits.size(); at += 9) {
        const std::string_view chunk = digits.substr(at, 9);
        uint32_t value = 0;
        uint32_t scale = 1;
        for (const char digit : chunk) {
            value = value * 10 + static_cast<uint32_t>(digit - '0');
            scale *= 10;
        }
        n.MultiplyAdd(scale, value);
    }
    return n;
}

// (n + d) * 2^exponent for some 0 <= d < 1, d > 0 exactly when `inexact`, rounded to the
// nearest extended value. An inexact n has more bits than the significand.
std::optional<Extended> Round(const BigUnsigned& n, int64_t exponent, bool inexact)
{
    const int64_t length = n.BitLength();
    int64_t scale = std::max<int64_t>(exponent + length - kExtendedBits, Extended::kMinExponent);
    const int64_t shift = scale - exponent;
    uint64_t significand = 0;
    if (shift <= 0) {
        significand = n.Bits(0) << -shift;
    } else {
        significand = n.Bits(shift);
        const bool half = (n.Bits(shift - 1) & 1) != 0;
        const bool below = inexact || n.AnyBitBelow(shift - 1);
        if (RoundsUp(significand, half, below) && ++significand == 0) {
            significand = uint64_t{1} << (kExtendedBits - 1);
            ++scale;
        }
    }
    if (scale > Extended::kMaxExponent)
        return std::nullopt;
    if (significand == 0)
        return Extended{}; // below half the smallest subnormal
    return Extended{false, significand, static_cast<int32_t>(scale)};
}

} // namespace

std::optional<Extended> DecimalToExtended(std::string_view digits, int64_t exponent10)
{
    // Zeros at either end change nothing but the exponent.
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos)
        return Extended{};
    const std::size_t last = digits.find_last_not_of('0');
    exponent10 += static_cast<int64_t>(digits.size() - 1 - last);
    digits = digits.substr(first, last + 1 - first);

    // digits * 10^exponent10 lies in [10^(magnitude - 1), 10^magnitude).
    const int64_t magnitude = static_cast<int64_t>(digits.size()) + exponent10;
    if (magnitude - 1 >= kOverflowDigitPosition)
        return std::nullopt;
    if (magnitude <= kZeroMagnitude)
        return Extended{};

    std::string shortened;
    if (digits.size() > kSignificantDigits) {
        exponent10 += static_cast<int64_t>(digits.size() - kSignificantDigits - 1);
        shortened.assign(digits.substr(0, kSignificantDigits)).push_back('1');
        digits = shortened;
    }
    // About 3.33 bits per digit, and 2.33 per factor of 5.
    const auto digitBits = static_cast<int64_t>(digits.size()) * 3322 / 1000 + 1;
    if (exponent10 >= 0) {
        // An integer: digits * 5^exponent10 * 2^exponent10, exact.
        BigUnsigned n = FromDigits(digits, static_cast<std::size_t>(digitBits + exponent10 * 2322 / 1000 + 1));
        for (int64_t left = exponent10; left > 0; left -= kLargestFivePower)
            n.MultiplyAdd(kFivePowers[std::min<int64_t>(left, kLargestFivePower)], 0);
        return Round(n, exponent10, false);
    }
    // digits / 10^m = digits * 2^s / 5^m * 2^-(s + m): the quotient, taken with s chosen so
    // that it has more bits than the significand, and whether a remainder was left.
    const int64_t m = -exponent10;
    const int64_t fiveBits = m * 2322 / 1000 + 2; // at least the bit length of 5^m
    BigUnsigned n = FromDigits(digits, static_cast<std::size_t>(std::max(digitBits, fiveBits + kExtendedBits + 1)));
    const int64_t s = std::max<int64_t>(0, kExtendedBits + 1 + fiveBits - n.BitLength());
    n.ShiftLeft(s);
    // Dividing by the powers of 5 one after another leaves the same quotient as one
    // division, and a remainder in one of them exactly when the whole leaves one.
    bool inexact = false;
    for (int64_t left = m; left > 0; left -= kLargestFivePower)
        inexact |= n.DivideBy(kFivePowers[std::min<int64_t>(left, kLargestFivePower)]) != 0;
    return Round(n, -s - m, inexact);
}
