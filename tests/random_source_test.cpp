#include <gtest/gtest.h>

#include "simulation/random_source.h"

TEST(RandomSource, SeedOneGives346ThenTheFirstDrawReceivedIs130)
{
    gRandomState = kRandomSeed;
    EXPECT_EQ(NextRandom(), 346);
    EXPECT_EQ(NextRandom(), 130);

    SeedRandom(1);
    EXPECT_EQ(gRandomState, kStartupRandomState);
    EXPECT_EQ(NextRandom(), 130);
}

TEST(RandomSource, FirstEightDrawsModTwo)
{
    gRandomState = kStartupRandomState;
    const int expected[] = {0, 0, 0, 0, 1, 1, 1, 0};
    for (int e : expected)
        EXPECT_EQ(NextRandom() % 2, e);
}

TEST(RandomSource, SkipEqualsDrawingOneByOne)
{
    for (uint64_t count : {0ull, 1ull, 2ull, 63ull, 64ull, 65ull, 12101ull, 305809ull * 3 + 7}) {
        gRandomState = 0xDEADBEEFu;
        for (uint64_t i = 0; i < count; ++i)
            NextRandom();
        const uint32_t stepped = gRandomState;
        gRandomState = 0xDEADBEEFu;
        SkipRandom(count);
        EXPECT_EQ(gRandomState, stepped) << count << " draws";
    }
}
