#pragma once
// The steps of the Lines action and of a timer tick that need no window, shared by the
// window and the renderer.

#include "simulation/worm_dance.h"

// After a new dance is built: its first generation (no fading before it) and its first
// picture.
void FirstGeneration(cWormDance& dance);

// One tick: fade, grow a generation, repaint.
void Tick(cWormDance& dance);
