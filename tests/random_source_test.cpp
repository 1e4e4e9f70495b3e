#include <gtest/gtest.h>

#include "simulation/random_source.h"

TEST(RandomSource, SeedOneGives346ThenTheFirstDrawReceivedIs130)
{
    RandomSource random = RandomSource::AtState(kRandomSeed);
    EXPECT_EQ(random.NextRandom(), 346);
    EXPECT_EQ(random.NextRandom(), 130);

    EXPECT_EQ(RandomSource::Seeded(1).State(), kStartupRandomState);
    EXPECT_EQ(RandomSource().State(), kStartupRandomState);
    RandomSource fresh;
    EXPECT_EQ(fresh.NextRandom(), 130);
}

// Another seed starts as the seed 1 does: the seed, then one draw dropped.
TEST(RandomSource, AnotherSeedDropsOneDraw)
{
    for (uint32_t seed : {0u, 2u, 12345u, 0xFFFFFFFFu}) {
        RandomSource plain = RandomSource::AtState(seed);
        plain.NextRandom();
        RandomSource seeded = RandomSource::Seeded(seed);
        EXPECT_EQ(seeded, plain) << seed;
        EXPECT_EQ(seeded.NextRandom(), plain.NextRandom()) << seed;
    }
    EXPECT_NE(RandomSource::Seeded(2), RandomSource());
}

TEST(RandomSource, FirstEightDrawsModTwo)
{
    RandomSource random;
    const int expected[] = {0, 0, 0, 0, 1, 1, 1, 0};
    for (int e : expected)
        EXPECT_EQ(random.NextRandom() % 2, e);
}

TEST(RandomSource, SkipEqualsDrawingOneByOne)
{
    for (uint64_t count : {0ull, 1ull, 2ull, 63ull, 64ull, 65ull, 12101ull, 305809ull * 3 + 7}) {
        RandomSource stepped = RandomSource::AtState(0xDEADBEEFu);
        for (uint64_t i = 0; i < count; ++i)
            stepped.NextRandom();
        RandomSource skipped = RandomSource::AtState(0xDEADBEEFu);
        skipped.SkipRandom(count);
        EXPECT_EQ(skipped.State(), stepped.State()) << count << " draws";
    }
}
