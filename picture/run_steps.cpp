/*
 * Moves a dance on and paints last, showing the new generation.
 */
#include "picture/run_steps.h"

void FirstGeneration(cWormDance& dance)
{
    dance.NextGeneration();
    dance.Render();
}

void Tick(cWormDance& dance)
{
    dance.Fade();
    dance.NextGeneration();
    dance.Render();
}
