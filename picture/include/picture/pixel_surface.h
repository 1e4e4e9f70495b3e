#pragma once
// A picture in plain memory, and a surface painting into one: what the renderer paints
// and writes, needing neither a display nor Qt's GUI library (the window keeps its QImage).

#include <cstdint>
#include <vector>

#include "picture/picture_surface.h"
#include "simulation/defaults.h"

// `width` x `height` opaque 0xAARRGGBB pixels (QImage's RGB32), row by row without gaps;
// empty before the first paint.
struct PixelPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t Pixel(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    friend bool operator==(const PixelPicture&, const PixelPicture&) = default;
};

// The picture a window's first paint finds: white, as the window's own bitmap comes.
constexpr uint32_t kWindowGround = 0xFFFFFFFFu;
// The ground of a picture alone on a screen, whose strips no cell covers (the screen's
// width and height mod Pixel size) should not shine beside a dark dance.
constexpr uint32_t kScreenGround = 0xFF000000u;

class PixelSurface : public PictureSurface {
public:
    explicit PixelSurface(int width = kDefaults.pictureEdge, int height = kDefaults.pictureEdge,
                          uint32_t ground = kWindowGround);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // Makes the picture, all `ground`, on the first call (raising std::bad_alloc when it cannot);
    // later calls paint over the same picture. Nothing but painting draws on it after.
    Bitmap Canvas() override;
    void Changed() override {}

    const PixelPicture& Picture() const { return picture_; }
    // The picture moved out, without a copy: the surface is left as before its first paint.
    PixelPicture TakePicture();

private:
    int width_;
    int height_;
    uint32_t ground_;
    PixelPicture picture_;
    uint64_t drawnElsewhere_ = 0;   // the pictures made so far
};
