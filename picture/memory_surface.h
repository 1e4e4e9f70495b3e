#pragma once
// A picture surface over plain memory, for tools that need no Qt image: the tests, the
// benchmarks and the fuzz targets.

#include <cstdint>
#include <vector>

#include "simulation/picture_surface.h"

class MemorySurface : public PictureSurface {
public:
    explicit MemorySurface(int width = 553, int height = 553) : width_(width), height_(height) {}

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    uint32_t* Bits() override
    {
        if (pixels.empty())
            pixels.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0xFFFFFFFFu);
        return pixels.data();
    }
    int Stride() const override { return width_; }
    void Changed() override { ++changes; }

    uint32_t Pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width_ + x]; }

    std::vector<uint32_t> pixels;   // empty until the first paint
    int changes = 0;                // paints so far

private:
    int width_;
    int height_;
};
