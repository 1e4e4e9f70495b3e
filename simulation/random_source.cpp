#include "simulation/random_source.h"

uint32_t gRandomState = kStartupRandomState;

RandomJump RandomJump::Steps(uint64_t steps)
{
    RandomJump result;
    RandomJump power{kRandomMultiplier, kRandomIncrement};
    while (steps != 0) {
        if (steps & 1u)
            result = result.Then(power);
        power = power.Then(power);
        steps >>= 1;
    }
    return result;
}

void SkipRandom(uint64_t count)
{
    gRandomState = RandomJump::Steps(count).Apply(gRandomState);
}

void SeedRandom(uint32_t seed)
{
    gRandomState = seed;
    NextRandom();
}
