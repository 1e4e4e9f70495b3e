#pragma once
// Draws mod 2 without the generator. A draw's parity is bit 16 of the state after the
// step, which depends only on the state mod 2^17; mod 2^17 the generator runs through one
// cycle of all 2^17 states. So the parities of every draw lie in one fixed sequence of
// 2^17 bits: a walk finds where its start state sits in that cycle once, then reads the
// parity of its n-th draw at that place + n, and works out its 32-bit state only when it
// must hand it back (RandomJump::Steps of the draws it made).

#include <array>
#include <cstdint>
#include <cstring>

#include "simulation/random_source.h"

constexpr int kDrawCycleBits = 17;
constexpr uint32_t kDrawCycle = uint32_t{1} << kDrawCycleBits;
constexpr uint32_t kDrawCycleMask = kDrawCycle - 1;

// Bit i: the parity of the state i steps after state 0 (mod 2^17), so the parity of the
// draw that leads there. Eight bytes of the cycle's start repeat after its end, so that
// 57 bits from any place can be read with one load.
inline constexpr std::array<uint8_t, kDrawCycle / 8 + 8> kDrawParities = [] {
    // Few steps of constant evaluation a bit, so that every compiler's default bound holds
    // the whole cycle: each byte is put together in a local and stored once.
    std::array<uint8_t, kDrawCycle / 8 + 8> bits{};
    uint8_t* const out = bits.data();
    uint32_t state = 0;
    for (uint32_t at = 0; at < kDrawCycle / 8; ++at) {
        uint32_t byte = 0;
        for (uint32_t k = 0; k < 8; ++k, state = (state * kRandomMultiplier + kRandomIncrement) & kDrawCycleMask)
            byte |= ((state >> 16) & 1u) << k;
        out[at] = static_cast<uint8_t>(byte);
    }
    for (uint32_t i = 0; i < 8; ++i)
        out[kDrawCycle / 8 + i] = out[i];
    return bits;
}();

// The jumps of 2^j steps, j = 0 .. 16.
inline constexpr std::array<RandomJump, kDrawCycleBits> kDrawCycleJumps = [] {
    std::array<RandomJump, kDrawCycleBits> jumps{};
    jumps[0] = {kRandomMultiplier, kRandomIncrement};
    for (int j = 1; j < kDrawCycleBits; ++j)
        jumps[j] = jumps[j - 1].Then(jumps[j - 1]);
    return jumps;
}();

// Where `state` sits in the cycle: the number of steps from state 0 to it, mod 2^17.
// Found bit by bit: 2^j steps keep a state's low j bits and flip bit j, since the low
// j + 1 bits run through a cycle of 2^(j + 1).
constexpr uint32_t DrawCyclePlace(uint32_t state)
{
    uint32_t reached = 0;
    uint32_t place = 0;
    for (int j = 0; j < kDrawCycleBits; ++j) {
        if (((reached ^ state) >> j) & 1u) {
            reached = kDrawCycleJumps[j].Apply(reached);
            place |= uint32_t{1} << j;
        }
    }
    return place;
}

// The parities of the draws leading to the places `place` .. `place` + 56 (mod 2^17), the
// first in bit 0.
inline uint64_t DrawParitiesAt(uint32_t place)
{
    place &= kDrawCycleMask;
    uint64_t word;
    std::memcpy(&word, kDrawParities.data() + place / 8, sizeof word);
    return word >> (place % 8);
}
