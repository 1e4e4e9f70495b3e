#pragma once
// The options a run's steps work with: the check boxes and the Fade factor's text, as a
// plain value. A front end takes them as it starts each step (the window from its
// controls, the renderer and the screensaver from their command lines), so an edit shows
// at the next step.

#include <string>

#include "simulation/defaults.h"

struct DanceOptions {
    bool boundaries = false;   // clamp at the grid's edge instead of wrapping
    bool circular = false;     // wrap values into 0 .. 1 instead of clamping
    bool white = false;        // grey ramp instead of the green one
    bool wormhate = false;     // worms turn away from each other
    // As typed: converted by the tick that fades, which fails with its conversion's error.
    std::string fadeFactor = kDefaults.fadeFactor;
    friend bool operator==(const DanceOptions&, const DanceOptions&) = default;
};

// The fade factor a text gives: converted, then rounded to single precision. Raises the
// conversion's error, or FloatOverflow for a number beyond the single range.
float FadeFactorOf(const std::string& text);
