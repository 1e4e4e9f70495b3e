/*
 * Composes any number of generator steps in logarithmic time.
 */
#include "simulation/random_source.h"

RandomJump RandomJump::Steps(uint64_t steps)
{
    RandomJump result;
    RandomJump power{kRandomMultiplier, kRandomIncrement};
    while (steps != 0) {
        // For 5 steps, binary 101, the jumps of 1 and 4 combine.
        if (steps & 1u)
            result = result.Then(power);
        power = power.Then(power);
        steps >>= 1;
    }
    return result;
}
