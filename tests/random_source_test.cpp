#include <gtest/gtest.h>

#include <vector>

#include "simulation/draw_parities.h"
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

// The walk reads draws mod 2 from the cycle of parities: from any state, the place found
// for it and the 56 places after it give the parities of the next 56 draws, also across
// the end of the cycle.
TEST(RandomSource, DrawParitiesFollowTheGenerator)
{
    std::vector<uint32_t> states = {0u, 1u, kStartupRandomState, 0xFFFFFFFFu, 0x1FFFFu, 0x20000u};
    RandomSource walk = RandomSource::AtState(12345u);
    for (int k = 0; k < 2000; ++k) {
        walk.NextRandom();
        states.push_back(walk.State() * 2654435761u);
    }
    // Start states just before the cycle's end, so that the reads cross it.
    uint32_t nearEnd = 0;
    for (uint32_t k = 0; k + 20 < kDrawCycle; ++k)
        nearEnd = RandomStep(nearEnd);
    states.push_back(nearEnd);
    states.push_back(nearEnd + (7u << 17));
    for (const uint32_t state : states) {
        const uint32_t place = DrawCyclePlace(state);
        ASSERT_LT(place, kDrawCycle);
        const uint64_t parities = DrawParitiesAt(place + 1u);
        RandomSource random = RandomSource::AtState(state);
        for (int n = 0; n < 56; ++n)
            ASSERT_EQ((parities >> n) & 1u, static_cast<uint64_t>(random.NextRandom() % 2)) << state << " draw " << n;
    }
    EXPECT_EQ(DrawCyclePlace(0u), 0u);
    EXPECT_EQ(DrawCyclePlace(nearEnd), kDrawCycle - 20u);
}
