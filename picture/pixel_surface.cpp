/*
 * Lends painting a bitmap over pixels made on first use.
 */
#include "picture/pixel_surface.h"

#include <utility>

PixelSurface::PixelSurface(int width, int height, uint32_t ground) : width_(width), height_(height), ground_(ground) {}

Bitmap PixelSurface::Canvas()
{
    if (width_ <= 0 || height_ <= 0)
        return {};
    if (picture_.pixels.empty()) {
        picture_.pixels.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), ground_);
        picture_.width = width_;
        picture_.height = height_;
        ++drawnElsewhere_;
    }
    return {picture_.pixels.data(), picture_.width, picture_.height, picture_.width, drawnElsewhere_};
}

PixelPicture PixelSurface::TakePicture()
{
    // With the pixels gone, the next Canvas() makes a new picture and counts it, so painting's
    // record of this one lapses.
    return std::exchange(picture_, PixelPicture{});
}
