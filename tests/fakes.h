#pragma once
// Stand-ins for the window: live options with plain values and a picture surface over a
// pixel vector, installed for the length of a test.

#include <gtest/gtest.h>

#include <vector>

#include "simulation/live_options.h"
#include "simulation/picture_surface.h"
#include "simulation/random_source.h"

class FakeSurface : public PictureSurface {
public:
    explicit FakeSurface(int width = 553, int height = 553) : width_(width), height_(height) {}
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    uint32_t* Bits() override
    {
        if (pixels.empty())
            pixels.assign(static_cast<std::size_t>(width_) * height_, 0xFFFFFFFFu);
        return pixels.data();
    }
    int Stride() const override { return width_; }
    void Changed() override { ++changes; }
    uint32_t Pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width_ + x]; }

    std::vector<uint32_t> pixels;
    int changes = 0;

private:
    int width_;
    int height_;
};

// Fresh start: the random source as the program starts, the window's default options.
class FreshStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        gRandomState = kStartupRandomState;
        InstallOptions(&options);
    }
    void TearDown() override { InstallOptions(nullptr); }

    FixedOptions options;
};
