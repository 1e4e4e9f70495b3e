#pragma once
// Stand-ins for the window: the options as plain values, a picture surface that counts its
// paints, and what the passes are handed, for the length of a test.

#include <gtest/gtest.h>

#include "pass_inputs.h"

// Fresh start: the random source as the program starts, the window's default options.
class FreshStart : public ::testing::Test, protected PassInputs {};
