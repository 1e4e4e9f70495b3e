/*
 * Keeps one lazily made picture: an empty pixel vector is the sign to make it, so taking the
 * picture makes the next canvas a fresh one.
 */
#include "picture/pixel_surface.h"

#include <utility>

#include "platform/huge_pages.h"

PixelSurface::PixelSurface(int width, int height, uint32_t ground) : width_(width), height_(height), ground_(ground) {}

Bitmap PixelSurface::Canvas()
{
    if (width_ <= 0 || height_ <= 0)
        return {};
    if (picture_.pixels.empty()) {
        const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
        // Reserved untouched first, so that a big picture's pages can come huge as it is filled.
        picture_.pixels.reserve(count);
        AdviseHugePages(picture_.pixels.data(), count * sizeof(uint32_t));
        // Fits the reserved capacity, so it fills the very block just advised.
        picture_.pixels.assign(count, ground_);
        picture_.width = width_;
        picture_.height = height_;
        // After a take, the new count makes an old paint record mismatch, so the whole grid is
        // repainted.
        ++drawnElsewhere_;
    }
    return {picture_.pixels.data(), picture_.width, picture_.height, picture_.width, drawnElsewhere_};
}

PixelPicture PixelSurface::TakePicture()
{
    // A plain move would leave the old width and height behind.
    return std::exchange(picture_, PixelPicture{});
}
