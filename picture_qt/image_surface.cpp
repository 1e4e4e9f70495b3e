#include "picture_qt/image_surface.h"

#include <new>

ImageSurface::ImageSurface(int width, int height) : width_(width), height_(height) {}

Bitmap ImageSurface::Canvas()
{
    if (image_.isNull()) {
        QImage image(width_, height_, QImage::Format_RGB32);
        // QImage reports an allocation it could not make only by being null.
        if (image.isNull() && width_ > 0 && height_ > 0)
            throw std::bad_alloc();
        image.fill(Qt::white);
        image_ = image;
    }
    // A copy of Image() held elsewhere keeps the picture it was taken of: bits() detaches.
    uchar* const bits = image_.bits();
    if (bits == nullptr && !image_.isNull())
        throw std::bad_alloc();
    // RGB32 lines are whole pixels.
    return {reinterpret_cast<uint32_t*>(bits), image_.width(), image_.height(), image_.bytesPerLine() / 4};
}

void ImageSurface::Changed()
{
    if (onChanged)
        onChanged();
}
