#pragma once
// A picture surface over plain memory, for the tests, the benchmarks and the fuzz targets,
// which need no Qt image. Resize() changes the reported size as a widget's would, while the
// bitmap keeps the size it was made with.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "picture/paint_state.h"
#include "picture/picture_surface.h"
#include "simulation/defaults.h"

class MemorySurface : public PictureSurface {
public:
    explicit MemorySurface(int width = kDefaults.pictureEdge, int height = kDefaults.pictureEdge)
        : width_(width), height_(height)
    {
    }

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    Bitmap Canvas() override
    {
        if (pixels.empty()) {
            bitmapWidth_ = width_;
            bitmapHeight_ = height_;
            pixels.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0xFFFFFFFFu);
            ++drawnElsewhere_;
        }
        return {pixels.data(), bitmapWidth_, bitmapHeight_, bitmapWidth_, drawnElsewhere_};
    }
    void Changed() override { ++changes; }

    // Something other than painting draws on the bitmap: all of it white again.
    void DrawWhite()
    {
        std::fill(pixels.begin(), pixels.end(), 0xFFFFFFFFu);
        ++drawnElsewhere_;
    }

    void Resize(int width, int height)
    {
        width_ = width;
        height_ = height;
    }

    uint32_t Pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * bitmapWidth_ + x]; }

    std::vector<uint32_t> pixels;   // empty until the first paint
    int changes = 0;                // paints so far
    PaintState paint;               // painting's, for the paints of this surface

private:
    int width_;
    int height_;
    int bitmapWidth_ = 0;
    int bitmapHeight_ = 0;
    uint64_t drawnElsewhere_ = 0;
};
