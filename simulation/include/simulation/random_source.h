#pragma once
// The one random source of the program: a 32-bit linear congruential generator whose
// draws are bits 16..30 of the state. Every run starts from the same state, the seed 1
// advanced by one draw that nobody receives, so the same inputs give the same pictures.

#include <cstdint>

constexpr uint32_t kRandomMultiplier = 22695477u;
constexpr uint32_t kRandomIncrement = 1u;
constexpr uint32_t kRandomSeed = 1u;

// An affine map of the state, x -> mul * x + add (mod 2^32): n steps of the generator.
struct RandomJump {
    uint32_t mul = 1u;
    uint32_t add = 0u;

    constexpr uint32_t Apply(uint32_t state) const { return mul * state + add; }
    // This jump followed by `then`.
    constexpr RandomJump Then(RandomJump then) const
    {
        return {then.mul * mul, then.mul * add + then.add};
    }
    // The jump of `steps` generator steps.
    static RandomJump Steps(uint64_t steps);
};

constexpr uint32_t RandomStep(uint32_t state)
{
    return state * kRandomMultiplier + kRandomIncrement;
}

constexpr int RandomDraw(uint32_t state)
{
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

// The state the program starts from: seeded with 1, then one draw dropped.
constexpr uint32_t kStartupRandomState = RandomStep(kRandomSeed);

// The process-wide state. Only the user-interface thread draws.
extern uint32_t gRandomState;

// Advances the state and returns a draw in 0 .. 32767.
inline int NextRandom()
{
    gRandomState = RandomStep(gRandomState);
    return RandomDraw(gRandomState);
}

// Advances the state by `count` draws whose values nobody uses.
void SkipRandom(uint64_t count);

// Seeds with `seed` and drops one draw, as the program does once at start-up.
void SeedRandom(uint32_t seed = kRandomSeed);
