#pragma once
// The screensaver: the dance drawn into an X window and nothing else (no fields, no boxes,
// no cursor). The picture is the window's own size, its grid the window's width and height
// div the Pixel size, the worms starting at its centre; a window that changes size gets a
// new picture and a new dance, or, at a size no dance fits (smaller than one cell, from the
// start as later), stays black until its next change. A tick that fails starts a new dance (the random source
// goes on, so it is another one), so the screen never stands still on a stale picture;
// a dance that cannot even begin (a Lines or a first tick that fails) ends the program with
// its message. It ends when the window goes away or the display does, and at once on
// SIGTERM, as xscreensaver ends its hacks.

#include <cstdio>

#include "saver/saver_settings.h"

// Runs until the window goes away (status 0), or a problem is printed on `err` (status 1).
int RunSaver(const SaverSettings& settings, std::FILE* err);
