#include "picture_qt/image_surface.h"

#include <new>
#include <utility>

ImageSurface::ImageSurface(int width, int height) : width_(width), height_(height) {}

Bitmap ImageSurface::Canvas()
{
    if (width_ <= 0 || height_ <= 0)
        return {};
    if (image_.isNull()) {
        QImage image(width_, height_, QImage::Format_RGB32);
        // QImage reports an allocation it could not make only by being null.
        if (image.isNull())
            throw std::bad_alloc();
        image.fill(Qt::white);
        image_ = image;
        ++drawnElsewhere_;
    }
    // A copy of Image() held elsewhere keeps the picture it was taken of, so painting needs
    // an image of its own. Made here rather than by bits(), which on failure would leave
    // the image null and the picture lost.
    if (!image_.isDetached()) {
        QImage own = image_.copy();
        if (own.isNull())
            throw std::bad_alloc();
        image_ = std::move(own);
    }
    uchar* const bits = image_.bits();
    // RGB32 lines are whole pixels.
    return {reinterpret_cast<uint32_t*>(bits), image_.width(), image_.height(), image_.bytesPerLine() / 4,
            drawnElsewhere_};
}

void ImageSurface::Changed()
{
    if (onChanged)
        onChanged();
}
