#pragma once
// The random source: a 32-bit linear congruential generator whose draws are bits 16..30
// of the state. The program's one sequence starts from the same state in every run, the
// seed 1 advanced by one draw that nobody receives, so the same inputs give the same
// pictures. Whoever runs the program's dances (the window, the renderer's run) holds that
// one RandomSource and hands it to every pass that draws; nothing resets it.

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

class RandomSource {
public:
    // As the program starts: seed 1, one draw dropped.
    constexpr RandomSource() = default;
    // Seeded with `seed`, then one draw dropped, as the start-up does with 1.
    static constexpr RandomSource Seeded(uint32_t seed) { return AtState(RandomStep(seed)); }
    // Exactly at `state`: for a walk handing back the draws it made, and for tests.
    static constexpr RandomSource AtState(uint32_t state)
    {
        RandomSource source;
        source.state_ = state;
        return source;
    }

    // Advances the state and returns a draw in 0 .. 32767.
    int NextRandom()
    {
        state_ = RandomStep(state_);
        return RandomDraw(state_);
    }
    // Advances the state by `count` draws whose values nobody uses.
    void SkipRandom(uint64_t count) { state_ = RandomJump::Steps(count).Apply(state_); }

    constexpr uint32_t State() const { return state_; }
    friend constexpr bool operator==(RandomSource, RandomSource) = default;

private:
    uint32_t state_ = kStartupRandomState;
};
