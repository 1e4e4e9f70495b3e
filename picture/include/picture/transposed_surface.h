#pragma once
// A picture surface that reports the picture's width as its height and its height as its
// width, which is how a dance must be shown a picture of any shape to cover it. The grid's
// rows run along x, yet a dance counts them from the picture's height and its columns from
// the width: the same on the window's square picture, but on an oblong one the grid would stand
// across it, cut off along the longer side and short of the other. Shown this surface, a
// dance is built from the picture's size turned, so that its rows are the width div the
// Pixel size and its columns the height div it, and the worms start at the picture's
// centre. The bitmap is the picture's own, painted where it lies.

#include "picture/picture_surface.h"

class TransposedSurface : public PictureSurface {
public:
    // `picture` outlives this surface.
    explicit TransposedSurface(PictureSurface& picture) : picture_(picture) {}

    int Width() const override { return picture_.Height(); }
    int Height() const override { return picture_.Width(); }
    Bitmap Canvas() override { return picture_.Canvas(); }
    void Changed() override { picture_.Changed(); }

private:
    PictureSurface& picture_;
};
