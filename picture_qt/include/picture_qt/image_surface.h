#pragma once
// A picture surface over a QImage: what the window shows and what the renderer writes.

#include <functional>

#include <QImage>

#include "picture/picture_surface.h"
#include "simulation/defaults.h"

class ImageSurface : public PictureSurface {
public:
    explicit ImageSurface(int width = kDefaults.pictureEdge, int height = kDefaults.pictureEdge);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // Makes the image, white, on the first call; later calls paint over the same image.
    Bitmap Canvas() override;
    void Changed() override;

    // The picture as painted so far (RGB32); a null image before the first paint.
    const QImage& Image() const { return image_; }

    // Called after every paint, for instance to show the picture.
    std::function<void()> onChanged;

private:
    int width_;
    int height_;
    QImage image_;
    uint64_t drawnElsewhere_ = 0;   // the images made so far
};
