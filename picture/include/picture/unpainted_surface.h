#pragma once
// A picture surface of a size and no bitmap: a dance is built for its size, and painting
// onto it paints nothing. A run that shows only its last picture runs its dance on one and
// makes that picture with PictureRows, a few rows at a time, so that no whole picture is
// ever made (33 MB at 3840 x 2160, whose first touch took longer than its paint).

#include "picture/picture_surface.h"

class UnpaintedSurface : public PictureSurface {
public:
    UnpaintedSurface(int width, int height) : width_(width), height_(height) {}

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // No bitmap: Render clips everything away.
    Bitmap Canvas() override { return {}; }
    void Changed() override {}

private:
    int width_;
    int height_;
};
