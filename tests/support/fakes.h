#pragma once
// Stand-ins for the window: the options as plain values, a picture surface over a pixel
// vector, and what a run of the program holds for its passes, for the length of a test.

#include <gtest/gtest.h>

#include "run_parts.h"

// Fresh start: the random source as the program starts, the window's default options.
class FreshStart : public ::testing::Test, protected RunParts {};
