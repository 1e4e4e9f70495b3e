#pragma once
// Running a dance: the steps of the Lines action and of a timer tick that need no window,
// shared by the window and the renderer. The surface is the one the dance was built for.

#include "picture/picture_surface.h"
#include "simulation/worm_dance.h"

// After a new dance is built: its first generation (no fading before it) and its first
// picture.
void FirstGeneration(cWormDance& dance, PictureSurface& surface);

// One tick: fade, grow a generation, repaint. An error ends the tick where it arises.
void Tick(cWormDance& dance, PictureSurface& surface);
