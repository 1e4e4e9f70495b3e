#pragma once
// A picture surface over plain memory, so the model and the painting are measured
// without a window.

#include <vector>

#include "simulation/picture_surface.h"

class BenchSurface : public PictureSurface {
public:
    int Width() const override { return 553; }
    int Height() const override { return 553; }
    uint32_t* Bits() override
    {
        if (pixels_.empty())
            pixels_.assign(553 * 553, 0xFFFFFFFFu);
        return pixels_.data();
    }
    int Stride() const override { return 553; }
    void Changed() override {}

private:
    std::vector<uint32_t> pixels_;
};
