#pragma once
// What the screensaver is asked for: the window to draw in and the dance to draw there,
// from the same options as the renderer's.

#include <cstdint>
#include <optional>
#include <string>

#include "simulation/dance_options.h"
#include "simulation/dance_setup.h"
#include "simulation/defaults.h"

struct SaverSettings {
    // The X window drawn in: --window-id's, else XSCREENSAVER_WINDOW's (xscreensaver's own,
    // the virtual root for --root); none for the screen's root window.
    std::optional<uint32_t> window;
    std::string display;   // the X display (-display); empty for $DISPLAY's
    DanceFields fields;                          // N worms, Pixel size, Length, * lastVal, as typed
    DanceOptions options;                        // the check boxes and the Fade factor text
    std::string interval = kDefaults.interval;   // the Interval field, as typed
    // The seed, seeded as the program seeds 1 at start-up; none for the program's own start.
    std::optional<uint32_t> seed;
};
