/*
 * Keeps a whole number as 32-bit limbs, lowest first, and does school arithmetic on them with
 * 64-bit intermediates. Zero is the empty vector. BitLength looks only at the top limb, so it
 * depends on the changing methods leaving no zero there.
 */
#include "big_unsigned.h"

#include <algorithm>
#include <bit>

BigUnsigned::BigUnsigned(std::size_t bitsExpected)
{
    limbs_.reserve(bitsExpected / 32 + 2);
}

void BigUnsigned::MultiplyAdd(uint32_t factor, uint32_t addend)
{
    // The largest product plus carry is (2^32 - 1)^2 + 2^32 - 1, which still fits 64 bits.
    uint64_t carry = addend;
    for (uint32_t& limb : limbs_) {
        const uint64_t product = uint64_t{limb} * factor + carry;
        limb = static_cast<uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0)
        limbs_.push_back(static_cast<uint32_t>(carry));
}

void BigUnsigned::ShiftLeft(int64_t bits)
{
    if (limbs_.empty() || bits == 0)
        return;
    const int offset = static_cast<int>(bits % 32);
    // Shifting a 32-bit limb by 32 is undefined, so multiples of 32 skip this. A shift by 40 is 8
    // bits here and one zero limb put in below.
    if (offset != 0) {
        uint32_t carry = 0;
        for (uint32_t& limb : limbs_) {
            const uint32_t next = limb >> (32 - offset);
            limb = limb << offset | carry;
            carry = next;
        }
        if (carry != 0)
            limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(bits / 32), 0u);
}

uint32_t BigUnsigned::DivideBy(uint32_t divisor)
{
    uint64_t remainder = 0;
    for (auto limb = limbs_.rbegin(); limb != limbs_.rend(); ++limb) {
        // The remainder stays below the divisor, so each quotient fits one limb.
        const uint64_t current = remainder << 32 | *limb;
        *limb = static_cast<uint32_t>(current / divisor);
        remainder = current % divisor;
    }
    while (!limbs_.empty() && limbs_.back() == 0)
        limbs_.pop_back();
    return static_cast<uint32_t>(remainder);
}

int64_t BigUnsigned::BitLength() const
{
    if (limbs_.empty())
        return 0;
    return static_cast<int64_t>(limbs_.size() - 1) * 32 + std::bit_width(limbs_.back());
}

uint64_t BigUnsigned::Bits(int64_t low) const
{
    const int64_t first = low / 32;
    const int offset = static_cast<int>(low % 32);
    // Three limbs cover 64 bits at any offset.
    uint64_t bits = uint64_t{Limb(first)} >> offset | uint64_t{Limb(first + 1)} << (32 - offset);
    // At offset 0 two limbs already make up the 64 bits, and a shift by 64 would be undefined.
    if (offset != 0)
        bits |= uint64_t{Limb(first + 2)} << (64 - offset);
    return bits;
}

bool BigUnsigned::AnyBitBelow(int64_t index) const
{
    // For an index past the top, `whole` stops at the size, where Limb gives 0.
    const int64_t whole = std::min<int64_t>(index / 32, static_cast<int64_t>(limbs_.size()));
    if (std::any_of(limbs_.begin(), limbs_.begin() + whole, [](uint32_t limb) { return limb != 0; }))
        return true;
    const int offset = static_cast<int>(index % 32);
    return offset != 0 && (Limb(whole) & ((1u << offset) - 1)) != 0;
}

uint32_t BigUnsigned::Limb(int64_t index) const
{
    return index < static_cast<int64_t>(limbs_.size()) ? limbs_[static_cast<std::size_t>(index)] : 0u;
}
