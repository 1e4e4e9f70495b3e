#pragma once
// A run's pictures as a lossless, looping animated WebP, built in memory one frame at a
// time through libwebp's animation encoder. Each frame decodes to exactly the pixels it
// was given. Starts no thread.

#include <cstdint>

#include <QByteArray>
#include <QImage>

struct WebPAnimEncoder;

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

    // Appends an RGB32 picture of the animation's size. Raises std::bad_alloc when memory
    // runs out, AppError when the encoder fails otherwise or the animation would last
    // longer than WebP can time.
    void Add(const QImage& picture);
    // The whole file. Nothing can be added after it.
    QByteArray Finish();

    // The most an animation of `frames` frames of this size takes while it is built and
    // finished: the encoder's canvases and its work on a frame, and the file, which it
    // holds in pieces, then whole, then copied out.
    static uint64_t Bytes(int width, int height, uint64_t frames);

private:
    WebPAnimEncoder* encoder_;
    int frameMilliseconds_;
    int64_t shownFor_ = 0;   // milliseconds, up to the end of the last frame added
};
