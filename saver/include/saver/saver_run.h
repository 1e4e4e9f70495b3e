#pragma once
// The screensaver: the dance drawn into an X window and nothing else (no fields, no boxes,
// no cursor). The picture is the window's own size, its grid the window's width and height
// div the Pixel size, the worms starting at its centre. What a failing dance, a new size of
// the window and a window smaller than one cell come to is the core's run policy
// (`RestartingDance`, picture/restarting_dance.h); here are the window, the ticks' timing
// and the picture put on the window. A dance that cannot even begin ends the program with
// its message. It ends when the window goes away or the display does, and at once on
// SIGTERM, as xscreensaver ends its hacks.

#include <cstdio>

#include "saver/saver_settings.h"

// Runs until the window goes away (status 0), or a problem is printed on `err` (status 1).
int RunSaver(const SaverSettings& settings, std::FILE* err);
