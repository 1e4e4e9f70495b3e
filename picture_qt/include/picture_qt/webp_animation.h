#pragma once
// A run's pictures as a lossless, looping animated WebP. Each frame is encoded on its own
// (EncodeWebpFrame, on any thread, several at once): the rectangle of the picture that
// differs from the frame before, replacing that part of the canvas. The animation then
// gathers the frames in order through libwebp's mux. Each frame decodes to exactly the
// pixels it was given. Starts no thread.

#include <cstdint>
#include <vector>

#include "picture/pixel_surface.h"

struct WebPMux;

// A frame's rectangle as a lossless WebP image, and where on the canvas it goes.
struct WebpFrame {
    std::vector<char> image;
    int x = 0;
    int y = 0;
};

// `picture` as the frame after `previous`, which has its size (nullptr for the first
// frame). Safe to call from several threads at once. Raises std::bad_alloc when memory
// runs out, AppError when the encoder fails otherwise.
WebpFrame EncodeWebpFrame(const PixelPicture& picture, const PixelPicture* previous);

class WebpAnimation {
public:
    // The longest a frame can show, in milliseconds: WebP stores it in 24 bits.
    static constexpr int kLongestFrame = (1 << 24) - 1;

    // Every frame is `width` x `height` and shows for `frameMilliseconds` (1 to
    // kLongestFrame). Raises std::bad_alloc when memory runs out.
    WebpAnimation(int width, int height, int frameMilliseconds);
    ~WebpAnimation();
    WebpAnimation(const WebpAnimation&) = delete;
    WebpAnimation& operator=(const WebpAnimation&) = delete;

    // Appends the next frame, encoded after the one added before it. Raises
    // std::bad_alloc when memory runs out, AppError when the mux fails otherwise or the
    // animation would last longer than WebP can time.
    void Add(const WebpFrame& frame);
    // The whole file. Nothing can be added after it.
    std::vector<char> Finish();

    // The most an animation of `frames` frames of this size takes while it is gathered and
    // finished: the file, which the mux holds in pieces, then whole, then copied out.
    static uint64_t Bytes(int width, int height, uint64_t frames);
    // The most one EncodeWebpFrame of a picture of this size takes while it works.
    static uint64_t EncoderBytes(int width, int height);

private:
    WebPMux* mux_;
    int frameMilliseconds_;
    int64_t shownFor_ = 0;   // milliseconds, up to the end of the last frame added
};
