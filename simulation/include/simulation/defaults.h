#pragma once
// Every default of the program in one table: the window's fields start with these texts,
// the renderer takes them for options not given (and shows them in its help), and the
// tests' stand-ins use them.

struct Defaults {
    const char* nWorms;       // "N worms"
    const char* side;         // "Pixel size"
    const char* maxLength;    // "Length"
    const char* rcRange;      // "* lastVal"
    const char* interval;     // "Interval", milliseconds between ticks
    const char* fadeFactor;   // "Fade factor"
    int pictureEdge;          // the square picture's edge, in pixels
};

inline constexpr Defaults kDefaults{"1", "5", "5", "0.75", "50", "1.5", 553};
