/*
 * Defines both ramps outside the class, which is incomplete within its own body.
 */
#include "picture/color_ramp.h"

constexpr ColorRamp ColorRamp::kGreen(false);
constexpr ColorRamp ColorRamp::kGrey(true);
