#pragma once
// The picture a dance is painted on: the main window's picture control, or an image of the
// renderer's. Pixels are opaque 0xAARRGGBB values (QImage's RGB32).

#include <cstddef>
#include <cstdint>

#include "simulation/picture_size.h"

// The bitmap painting writes to, with the size it really has: painting clips against this
// size, never against the surface's reported one, which may have changed since the bitmap
// was made. Row y starts at pixels + y * stride.
struct Bitmap {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;   // in pixels
    // How often the surface has made its bitmap or written it otherwise than by painting
    // (made white, made anew at another size, cleared). Painting's record of what it left
    // holds only while this stays the same, so nothing else that draws can leave it stale.
    uint64_t drawnElsewhere = 0;
};

class PictureSurface : public PictureSize {
public:
    // On first use the bitmap is made at the surface's size and filled with white; later
    // calls return the same bitmap. Raises std::bad_alloc when it cannot be made.
    virtual Bitmap Canvas() = 0;
    // Called after each paint, so the picture can be shown.
    virtual void Changed() = 0;
};
