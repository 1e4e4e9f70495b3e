#pragma once
// Stand-ins for the window: live options with plain values and a picture surface over a
// pixel vector, installed for the length of a test.

#include <gtest/gtest.h>

#include "memory_surface.h"
#include "simulation/live_options.h"
#include "simulation/random_source.h"
#include "simulation/worm.h"

// Fresh start: the random source as the program starts, the window's default options.
class FreshStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        gRandomState = kStartupRandomState;
        InstallOptions(&options);
    }
    void TearDown() override { InstallOptions(nullptr); }

    FixedOptions options;
};

// A worm initialised and seeded as the set-up does it, drawing from the random source.
inline cWorm MakeWorm(int32_t width, int32_t height, int32_t maxLength, float rcRange)
{
    cWorm w;
    w.Init(width, height, maxLength, rcRange);
    w.Seed();
    return w;
}
