// A picture that cannot be allocated raises the memory error; it never leaves painting a
// null bitmap, nor loses the picture already painted.

#include <gtest/gtest.h>

#include <exception>
#include <new>

#include <QImage>

#include "address_space_limit.h"
#include "fakes.h"
#include "pass_inputs.h"
#include "picture/dance_session.h"
#include "picture/render.h"
#include "picture_qt/image_surface.h"
#include "platform/error_message.h"
#include "simulation/dance_setup.h"

namespace {

// The message the window and the renderer show for what `paint` raises.
template <class Paint>
std::string ErrorOf(Paint&& paint)
{
    try {
        paint();
    } catch (...) {
        return ErrorMessage(std::current_exception());
    }
    return "nothing raised";
}

} // namespace

using PictureMemory = FreshStart;

TEST_F(PictureMemory, ABitmapThatCannotBeMadeIsOutOfMemory)
{
    // Wider than any QImage can be: Qt refuses it without asking the allocator.
    ImageSurface surface(100'000'000, 1);
    int shown = 0;
    surface.onChanged = [&shown] { ++shown; };
    DanceSession session(random, surface);
    EXPECT_EQ(ErrorOf([&] { session.Lines({DanceFields{"0", "1", "5", "0.75"}}, options); }), "Out of memory");
    ASSERT_TRUE(session.HasDance());
    EXPECT_EQ(ErrorOf([&] { session.Tick(options); }), "Out of memory");
    EXPECT_TRUE(surface.Image().isNull());
    EXPECT_EQ(shown, 0);
}

// A copy of the picture held elsewhere (a Save in progress) means painting needs an image
// of its own; when that cannot be made, the paint fails and the picture stays.
TEST_F(PictureMemory, APictureWhoseOwnCopyCannotBeMadeStaysAsItWas)
{
    if (!kAddressSpaceLimitWorks)
        GTEST_SKIP() << "sanitizers cannot run under an address-space limit";
    // Larger than any heap space left free, so the copy needs a new mapping.
    ImageSurface surface(4096, 4096);
    DanceSession session(random, surface);
    session.Lines({DanceFields{"1", "512", "5", "0.75"}}, options);
    const QImage held = surface.Image();
    const QImage painted = held.copy();

    std::string error;
    {
        const ScopedAddressSpaceLimit limit(4 << 20);
        error = ErrorOf([&] { session.Tick(options); });
    }
    EXPECT_EQ(error, "Out of memory");
    EXPECT_TRUE(surface.Image() == painted);
    // With memory back, painting goes on, leaving the held copy as it was.
    session.Tick(options);
    EXPECT_TRUE(held == painted);
    EXPECT_FALSE(surface.Image() == painted);
}
