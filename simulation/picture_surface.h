#pragma once
// The picture the dance is built for and painted on: the main window's picture control,
// or an image of the renderer's. Pixels are opaque 0xAARRGGBB values (QImage's RGB32).

#include <cstdint>

class PictureSurface {
public:
    virtual ~PictureSurface() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The bitmap's first pixel; on first use the bitmap is made at the surface's size and
    // filled with white. Row y starts at Bits() + y * Stride().
    virtual uint32_t* Bits() = 0;
    virtual int Stride() const = 0;        // in pixels
    // Called after each paint, also one that ended early, so the picture can be shown.
    virtual void Changed() = 0;
};
