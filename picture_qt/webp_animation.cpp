#include "picture_qt/webp_animation.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <climits>
#include <new>
#include <string>

#include "platform/errors.h"

namespace {

// Tuned on a 100-tick run at the defaults: method 0 at quality 0 is the fastest lossless
// setting, about 560 KB in about two thirds of the time of method 1 at quality 25 (about
// 320 KB); higher methods and qualities cost more time for less size. No key frames are
// inserted, as each one is encoded twice (as a key frame and as a change); a looping
// animation plays from its start anyway. The encoder's own threads (thread_level) gained
// nothing measurable at these settings, and a writer of files starts no thread.
constexpr int kMethod = 0;
constexpr float kQuality = 0.0f;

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

void WebpAnimation::Add(const PixelPicture& picture)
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
    frame.width = picture.width;
    frame.height = picture.height;
    // 0xffRRGGBB words are WebP's ARGB as they are; the encoder copies what it keeps and
    // writes nothing here.
    frame.argb = const_cast<uint32_t*>(picture.pixels.data());
    frame.argb_stride = picture.width;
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
