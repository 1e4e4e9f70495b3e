#pragma once
// Stand-ins for the window: live options with plain values and a picture surface over a
// pixel vector, installed for the length of a test.

#include <gtest/gtest.h>

#include "memory_surface.h"
#include "simulation/live_options.h"
#include "simulation/random_source.h"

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
