#pragma once
// The exact decimal text of a binary number, which a conversion's test spells out to land
// exactly on the hard places (halfway between two values, the ends of a range).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// A decimal number in base 10^9 limbs, least significant first.
struct ExactDecimal {
    std::vector<uint32_t> limbs{0};
    void MultiplyAdd(uint32_t factor, uint32_t addend)
    {
        uint64_t carry = addend;
        for (uint32_t& limb : limbs) {
            const uint64_t x = uint64_t{limb} * factor + carry;
            limb = static_cast<uint32_t>(x % 1000000000);
            carry = x / 1000000000;
        }
        for (; carry != 0; carry /= 1000000000)
            limbs.push_back(static_cast<uint32_t>(carry % 1000000000));
    }
    std::string Digits() const
    {
        std::string digits = std::to_string(limbs.back());
        for (auto limb = limbs.rbegin() + 1; limb != limbs.rend(); ++limb) {
            const std::string part = std::to_string(*limb);
            digits += std::string(9 - part.size(), '0') + part;
        }
        return digits;
    }
};

// The exact decimal text of (high * 2^64 + low) * 2^exponent.
inline std::string ExactText(uint32_t high, uint64_t low, int exponent)
{
    ExactDecimal n;
    n.MultiplyAdd(1, high);
    n.MultiplyAdd(1u << 16, static_cast<uint32_t>(low >> 48));
    n.MultiplyAdd(1u << 16, static_cast<uint32_t>(low >> 32 & 0xFFFF));
    n.MultiplyAdd(1u << 16, static_cast<uint32_t>(low >> 16 & 0xFFFF));
    n.MultiplyAdd(1u << 16, static_cast<uint32_t>(low & 0xFFFF));
    for (int k = 0; k < exponent; k += 16)
        n.MultiplyAdd(1u << std::min(16, exponent - k), 0);
    // times 2^-m: times 5^m, the point m places from the right.
    const int m = exponent < 0 ? -exponent : 0;
    for (int k = 0; k < m; k += 13)
        n.MultiplyAdd(static_cast<uint32_t>(std::lround(std::pow(5.0, std::min(13, m - k)))), 0);
    std::string digits = n.Digits();
    if (m == 0)
        return digits;
    if (digits.size() <= static_cast<std::size_t>(m))
        digits.insert(0, static_cast<std::size_t>(m) + 1 - digits.size(), '0');
    const std::size_t point = digits.size() - static_cast<std::size_t>(m);
    return digits.substr(0, point) + "." + digits.substr(point);
}
