#pragma once
// An unsigned integer of any size, with the few operations the exact decimal conversion
// needs: building from digits, scaling by powers of 2 and 5, and reading bits.

#include <cstddef>
#include <cstdint>
#include <vector>

class BigUnsigned {
public:
    explicit BigUnsigned(std::size_t bitsExpected);

    // *this = *this * factor + addend.
    void MultiplyAdd(uint32_t factor, uint32_t addend);
    // *this = *this * 2^bits.
    void ShiftLeft(int64_t bits);
    // *this = floor(*this / divisor); returns the remainder. The divisor is not 0.
    uint32_t DivideBy(uint32_t divisor);

    // The number of bits up to the highest one set; 0 for zero.
    int64_t BitLength() const;
    // The 64 bits from bit `low` up (bit 0 the least significant).
    uint64_t Bits(int64_t low) const;
    // Whether any bit below bit `index` is set.
    bool AnyBitBelow(int64_t index) const;

private:
    uint32_t Limb(int64_t index) const;

    std::vector<uint32_t> limbs_; // least significant first, no zero limb at the top
};
