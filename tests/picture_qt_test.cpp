// The picture surface over a QImage: the window's and the renderer's bitmap.

#include <gtest/gtest.h>

#include <QImage>

#include "fakes.h"
#include "pass_inputs.h"
#include "picture/render.h"
#include "picture_qt/image_surface.h"
#include "simulation/dance_setup.h"

namespace {

constexpr uint32_t kWhitePixel = 0xFFFFFFFFu;
constexpr uint32_t kBlackPixel = 0xFF000000u;

// The surface goes in with the fields because the grid comes from its size: side 5 on 553 pixels
// gives 110 cells a way.
std::unique_ptr<cWormDance> Dance(RandomSource& random, PictureSurface& surface, int nWorms, int side)
{
    return BuildDance(DanceFields{std::to_string(nWorms), std::to_string(side), "5", "0.75"}, surface, random);
}

} // namespace

using ImageSurfaceTest = FreshStart;

TEST_F(ImageSurfaceTest, ImageSurfaceStartsWhiteAndKeepsItsPicture)
{
    ImageSurface surface;
    // Kept for both paints on this surface, since it carries what one Render leaves for the next.
    PaintState paint;
    EXPECT_TRUE(surface.Image().isNull());
    int shown = 0;
    surface.onChanged = [&shown] { ++shown; };

    auto dance = Dance(random, surface, 1, 5);
    dance->NextGeneration(Pass());
    Render(*dance, surface, paint);
    const QImage& image = surface.Image();
    ASSERT_EQ(image.size(), QSize(553, 553));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    // One call for the whole paint; building the dance and running the pass add none.
    EXPECT_EQ(shown, 1);
    // The centre cell is 110 / 2 = 55, so its square starts at pixel 275.
    EXPECT_EQ(image.pixel(55 * 5, 55 * 5), 0xFFB2FF66u);   // the start cell
    EXPECT_EQ(image.pixel(0, 0), kBlackPixel);
    // The cells end at 110 * 5 = 550, leaving pixels 550 to 552 white on both axes.
    for (int i = 0; i < 553; ++i) {
        ASSERT_EQ(image.pixel(552, i), kWhitePixel);
        ASSERT_EQ(image.pixel(i, 550), kWhitePixel);
    }

    // The same dance on a plain pixel buffer paints the same picture.
    random = RandomSource::AtState(kStartupRandomState);
    CountingSurface plain;
    // Starts from the same generator state as the first dance, so the pictures are comparable.
    auto twin = Dance(random, plain, 1, 5);
    twin->NextGeneration(Pass());
    Render(*twin, plain);
    for (int y = 0; y < 553; ++y)
        for (int x = 0; x < 553; ++x)
            ASSERT_EQ(image.pixel(x, y), plain.Pixel(x, y)) << x << "," << y;

    // A later dance paints over the same image.
    auto later = Dance(random, surface, 1, 7);
    // Side 7 fits 79 times exactly, so the white corner must turn black.
    Render(*later, surface, paint);
    EXPECT_EQ(surface.Image().pixel(552, 552), kBlackPixel);
    EXPECT_EQ(shown, 2);
}

