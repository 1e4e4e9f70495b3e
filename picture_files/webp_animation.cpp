#include "picture_files/webp_animation.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "platform/errors.h"

namespace {

// Tuned on a 100-tick run at the defaults: method 0 at quality 0 is libwebp's fastest
// lossless setting, 547 KB; method 1 at quality 0 makes 323 KB for a sixth more time (75 to
// 87 ms on two cores), method 1 at quality 25 about 310 KB in twice the time, and higher
// settings cost more time for less size. libwebp's own threads
// (thread_level) gain nothing measurable here; the frames are encoded side by side instead.
constexpr int kMethod = 1;
constexpr float kQuality = 0.0f;
// What shows before the first frame, which covers the whole canvas: nothing.
constexpr uint32_t kBackground = 0xFFFFFFFFu;

[[noreturn]] void MuxFailed(WebPMuxError error)
{
    if (error == WEBP_MUX_MEMORY_ERROR)
        throw std::bad_alloc();
    throw AppError("WebP: the mux failed with error " + std::to_string(error));
}

struct Rectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

bool SameRow(const PixelPicture& a, const PixelPicture& b, int y)
{
    const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width);
    return std::memcmp(a.pixels.data() + start, b.pixels.data() + start, static_cast<std::size_t>(a.width) * 4) == 0;
}

// The smallest rectangle holding every pixel that differs from the frame before, its
// corner on even coordinates as WebP stores them halved; where nothing differs, the
// first pixel, as a frame holds one at least.
Rectangle Changed(const PixelPicture& picture, const PixelPicture* previous)
{
    if (previous == nullptr)
        return {0, 0, picture.width, picture.height};
    int top = 0;
    while (top < picture.height && SameRow(picture, *previous, top))
        ++top;
    if (top == picture.height)
        return {0, 0, 1, 1};
    int bottom = picture.height - 1;
    while (SameRow(picture, *previous, bottom))
        --bottom;
    int left = picture.width;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < left; ++x) {
            if (picture.Pixel(x, y) != previous->Pixel(x, y)) {
                left = x;
                break;
            }
        }
        for (int x = picture.width - 1; x > right; --x) {
            if (picture.Pixel(x, y) != previous->Pixel(x, y)) {
                right = x;
                break;
            }
        }
    }
    left &= ~1;
    top &= ~1;
    return {left, top, right - left + 1, bottom - top + 1};
}

} // namespace

uint64_t WebpAnimation::EncoderBytes(int width, int height)
{
    // Measured on pictures of 553 x 553 at Pixel size 1, the lossless encoder peaks at
    // about 6.5 pictures' worth on a whole frame (its copy of the pixels, the transforms'
    // buffers and the coder's tables); counted as 8.
    constexpr uint64_t kPictures = 8;
    return kPictures * static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0)) * 4;
}

uint64_t WebpAnimation::Bytes(int width, int height, uint64_t frames)
{
    // A busy dance's frame (16 worms, * lastVal 0.95, every cell fading by 1.01 at Pixel
    // size 1) takes about half a bit per pixel of file, at 553 x 553 as at 7680 x 4320; a
    // bit is foreseen. Busier ones take more (Circular values up to 15 bits), which Add
    // finds out in time. The canvas is the mux's own.
    const uint64_t pixels = static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0));
    const uint64_t perFrame = kFileCopies * (pixels / 8 + kFrameRecordBytes);
    const uint64_t canvas = pixels * 4;
    return frames > (UINT64_MAX - canvas) / perFrame ? UINT64_MAX : canvas + perFrame * frames;
}

WebpFrame EncodeWebpFrame(const PixelPicture& picture, const PixelPicture* previous)
{
    const Rectangle part = Changed(picture, previous);

    WebPConfig config;
    WebPPicture frame;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&frame))
        throw AppError("WebP: the library is not the version built against");
    config.lossless = 1;
    config.exact = 1;
    config.method = kMethod;
    config.quality = kQuality;
    config.thread_level = 0;

    frame.use_argb = 1;
    frame.width = part.width;
    frame.height = part.height;
    // 0xffRRGGBB words are WebP's ARGB as they are; with `exact` the encoder writes
    // nothing here.
    const std::size_t corner = static_cast<std::size_t>(part.y) * static_cast<std::size_t>(picture.width)
                               + static_cast<std::size_t>(part.x);
    frame.argb = const_cast<uint32_t*>(picture.pixels.data() + corner);
    frame.argb_stride = picture.width;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    frame.writer = WebPMemoryWrite;
    frame.custom_ptr = &writer;
    const bool encoded = WebPEncode(&config, &frame) != 0;
    const WebPEncodingError error = frame.error_code;
    WebPPictureFree(&frame);

    WebpFrame result{{}, part.x, part.y};
    try {
        if (encoded)
            result.image.assign(reinterpret_cast<const char*>(writer.mem),
                                reinterpret_cast<const char*>(writer.mem) + writer.size);
    } catch (...) {
        WebPMemoryWriterClear(&writer);
        throw;
    }
    WebPMemoryWriterClear(&writer);
    if (!encoded) {
        if (error == VP8_ENC_ERROR_OUT_OF_MEMORY || error == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY)
            throw std::bad_alloc();
        throw AppError("WebP: the encoder failed with error " + std::to_string(error));
    }
    return result;
}

WebpAnimation::WebpAnimation(int width, int height, int frameMilliseconds, uint64_t room)
    : mux_(WebPMuxNew()), width_(width), height_(height), frameMilliseconds_(frameMilliseconds), room_(room),
      held_(Bytes(width, height, 0))
{
    if (mux_ == nullptr)
        throw std::bad_alloc();
    const WebPMuxAnimParams params{kBackground, 0};   // loops for ever
    WebPMuxError error = WebPMuxSetCanvasSize(mux_, width, height);
    if (error == WEBP_MUX_OK)
        error = WebPMuxSetAnimationParams(mux_, &params);
    if (error != WEBP_MUX_OK) {
        WebPMuxDelete(mux_);
        MuxFailed(error);
    }
}

WebpAnimation::~WebpAnimation()
{
    WebPMuxDelete(mux_);
}

void WebpAnimation::Add(const WebpFrame& frame)
{
    if (shownFor_ > INT_MAX - frameMilliseconds_)
        throw AppError("WebP: an animation can last at most 2147483647 ms");
    const uint64_t frameBytes = kFileCopies * (frame.image.size() + kFrameRecordBytes);
    if (frameBytes > room_ || held_ > room_ - frameBytes)
        throw AppError("Not enough memory for an animation of more than " + std::to_string(frames_) + " frames of " +
                       std::to_string(width_) + " \u00d7 " + std::to_string(height_) + " pixels");
    WebPMuxFrameInfo info{};
    info.bitstream = {reinterpret_cast<const uint8_t*>(frame.image.data()),
                      static_cast<std::size_t>(frame.image.size())};
    info.x_offset = frame.x;
    info.y_offset = frame.y;
    info.duration = frameMilliseconds_;
    info.id = WEBP_CHUNK_ANMF;
    // The rectangle replaces what the canvas held there, and stays.
    info.dispose_method = WEBP_MUX_DISPOSE_NONE;
    info.blend_method = WEBP_MUX_NO_BLEND;
    const WebPMuxError error = WebPMuxPushFrame(mux_, &info, 1);
    if (error != WEBP_MUX_OK)
        MuxFailed(error);
    shownFor_ += frameMilliseconds_;
    held_ += frameBytes;
    ++frames_;
}

std::vector<char> WebpAnimation::Finish()
{
    WebPData data;
    WebPDataInit(&data);
    const WebPMuxError error = WebPMuxAssemble(mux_, &data);
    if (error != WEBP_MUX_OK)
        MuxFailed(error);
    // The frames are in the file now: their pieces go before it is copied out, so that the
    // file is held twice at most.
    WebPMuxDelete(std::exchange(mux_, nullptr));
    std::vector<char> bytes;
    try {
        bytes.assign(reinterpret_cast<const char*>(data.bytes), reinterpret_cast<const char*>(data.bytes) + data.size);
    } catch (...) {
        WebPDataClear(&data);
        throw;
    }
    WebPDataClear(&data);
    return bytes;
}
