/*
 * Advances a dance and paints it; a tick fades before growing, so new growth shows unfaded.
 */
#include "picture/dance_run.h"

#include "picture/render.h"

void FirstGeneration(cWormDance& dance, PictureSurface& surface)
{
    dance.NextGeneration();
    Render(dance, surface);
}

void Tick(cWormDance& dance, PictureSurface& surface)
{
    dance.Fade();
    dance.NextGeneration();
    Render(dance, surface);
}
