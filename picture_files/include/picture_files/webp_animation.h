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
    // kLongestFrame). The animation takes at most `room` bytes while it is gathered and
    // finished, as Bytes counts them. Raises std::bad_alloc when memory runs out.
    WebpAnimation(int width, int height, int frameMilliseconds, uint64_t room = UINT64_MAX);
    ~WebpAnimation();
    WebpAnimation(const WebpAnimation&) = delete;
    WebpAnimation& operator=(const WebpAnimation&) = delete;

    // Appends the next frame, encoded after the one added before it. Raises
    // std::bad_alloc when memory runs out, AppError when the mux fails otherwise, the
    // animation would last longer than WebP can time, or the file would outgrow the room
    // given (nothing is added then).
    void Add(const WebpFrame& frame);
    // The whole file. Nothing can be added after it.
    std::vector<char> Finish();

    // What an animation of `frames` frames of this size is foreseen to take while it is
    // gathered and finished: the file, which the mux holds in pieces, then whole, then
    // copied out, for frames of a busy dance. Saturates at UINT64_MAX.
    static uint64_t Bytes(int width, int height, uint64_t frames);
    // The most one EncodeWebpFrame of a picture of this size takes while it works.
    static uint64_t EncoderBytes(int width, int height);

private:
    // The mux's pieces and the whole file at once, then the whole file and its copy.
    static constexpr uint64_t kFileCopies = 2;
    // A frame's chunk headers in the file and the mux's records of it.
    static constexpr uint64_t kFrameRecordBytes = 512;

    WebPMux* mux_;
    int width_;
    int height_;
    int frameMilliseconds_;
    uint64_t room_;
    uint64_t held_;          // what the frames added so far take, as Bytes counts it
    uint64_t frames_ = 0;    // added so far
    int64_t shownFor_ = 0;   // milliseconds, up to the end of the last frame added
};
