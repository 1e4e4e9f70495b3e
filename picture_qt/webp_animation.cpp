#include "picture_qt/webp_animation.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <climits>
#include <new>
#include <string>

#include "platform/errors.h"

namespace {

// Tuned on a 100-tick run at the defaults: method 1 at quality 25 makes a file of about
// 300 KB in about half a second, near the size of the slowest settings at a fifth of their
// time. No key frames are inserted, as each one is encoded twice (as a key frame and as a
// change); a looping animation plays from its start anyway.
constexpr int kMethod = 1;
constexpr float kQuality = 25.0f;

[[noreturn]] void Fail(WebPAnimEncoder* encoder, int pictureError)
{
    const std::string message = WebPAnimEncoderGetError(encoder);
    // The encoder names an error by its number only, as in "... WebPEncodingError: 1.".
    const bool outOfMemory =
        pictureError == VP8_ENC_ERROR_OUT_OF_MEMORY
        || message.ends_with("WebPEncodingError: " + std::to_string(VP8_ENC_ERROR_OUT_OF_MEMORY) + ".")
        || message.ends_with("WebPMuxError: " + std::to_string(WEBP_MUX_MEMORY_ERROR) + ".");
    if (outOfMemory)
        throw std::bad_alloc();
    throw AppError("WebP: " + message);
}

} // namespace

uint64_t WebpAnimation::Bytes(int width, int height, uint64_t frames)
{
    // Measured on pictures of 553 x 553 at Pixel size 1: the encoder peaks at about 6.5
    // pictures' worth (three canvases, a frame's candidates and the lossless coder's
    // tables); a frame takes 2 to 5 KB of file at most, with every cell fading.
    constexpr uint64_t kPictures = 8;
    constexpr uint64_t kFileBytesPerFrame = 16 << 10;
    constexpr uint64_t kFileCopies = 3;
    const uint64_t picture = static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0)) * 4;
    return kPictures * picture + kFileCopies * kFileBytesPerFrame * frames;
}

WebpAnimation::WebpAnimation(int width, int height, int frameMilliseconds)
    : encoder_(nullptr), frameMilliseconds_(frameMilliseconds)
{
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options))
        throw AppError("WebP: the library is not the version built against");
    options.anim_params.loop_count = 0;   // for ever
    options.minimize_size = 0;
    options.kmax = 0;
    options.allow_mixed = 0;
    encoder_ = WebPAnimEncoderNew(width, height, &options);
    if (encoder_ == nullptr)
        throw std::bad_alloc();
}

WebpAnimation::~WebpAnimation()
{
    WebPAnimEncoderDelete(encoder_);
}

void WebpAnimation::Add(const QImage& picture)
{
    if (shownFor_ > INT_MAX - frameMilliseconds_)
        throw AppError("WebP: an animation can last at most 2147483647 ms");

    WebPConfig config;
    if (!WebPConfigInit(&config))
        throw AppError("WebP: the library is not the version built against");
    config.lossless = 1;
    config.exact = 1;
    config.method = kMethod;
    config.quality = kQuality;
    config.thread_level = 0;

    WebPPicture frame;
    if (!WebPPictureInit(&frame))
        throw AppError("WebP: the library is not the version built against");
    frame.use_argb = 1;
    frame.width = picture.width();
    frame.height = picture.height();
    // RGB32's 0xffRRGGBB words are WebP's ARGB as they are; the encoder copies what it
    // keeps and writes nothing here.
    frame.argb = const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(picture.constBits()));
    frame.argb_stride = static_cast<int>(picture.bytesPerLine() / 4);
    if (!WebPAnimEncoderAdd(encoder_, &frame, static_cast<int>(shownFor_), &config))
        Fail(encoder_, frame.error_code);
    shownFor_ += frameMilliseconds_;
}

QByteArray WebpAnimation::Finish()
{
    // The last frame lasts until this time stamp.
    if (!WebPAnimEncoderAdd(encoder_, nullptr, static_cast<int>(shownFor_), nullptr))
        Fail(encoder_, VP8_ENC_OK);
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(encoder_, &data))
        Fail(encoder_, VP8_ENC_OK);
    QByteArray bytes;
    try {
        bytes = QByteArray(reinterpret_cast<const char*>(data.bytes), static_cast<qsizetype>(data.size));
    } catch (...) {
        WebPDataClear(&data);
        throw;
    }
    WebPDataClear(&data);
    return bytes;
}
