#include "picture/image_surface.h"

ImageSurface::ImageSurface(int width, int height) : width_(width), height_(height) {}

uint32_t* ImageSurface::Bits()
{
    if (image_.isNull()) {
        image_ = QImage(width_, height_, QImage::Format_RGB32);
        image_.fill(Qt::white);
    }
    // A copy of Image() held elsewhere keeps the picture it was taken of: bits() detaches.
    return reinterpret_cast<uint32_t*>(image_.bits());
}

int ImageSurface::Stride() const
{
    // RGB32 lines are whole pixels with no padding.
    return image_.isNull() ? width_ : static_cast<int>(image_.bytesPerLine() / 4);
}

void ImageSurface::Changed()
{
    if (onChanged)
        onChanged();
}
