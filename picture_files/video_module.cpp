// The video module: FFmpeg's encoders and muxers behind VideoEncoder (video_encoder.h).
// It needs nothing of the program's but the sink it is handed.

#include "picture_files/video_file.h"
#include "video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <span>
#include <utility>
#include <vector>


namespace {

// Where the suffix names the kind, and what each kind is stored as.
struct Format {
    VideoKind kind;
    const char* suffix;
    const char* muxer;
    const char* encoder;
    AVPixelFormat pixels;
};

// bgr0 is FFmpeg's name for the pictures' own 0xffRRGGBB words on a little-endian
// machine (0RGB32 in native order), so FFV1 takes them as they are.
constexpr Format kFormats[] = {
    {VideoKind::H264, "mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P},
    {VideoKind::Vp9, "webm", "webm", "libvpx-vp9", AV_PIX_FMT_YUV420P},
    {VideoKind::Ffv1, "mkv", "matroska", "ffv1", AV_PIX_FMT_0RGB32},
};

const Format& FormatOf(VideoKind kind)
{
    return *std::find_if(std::begin(kFormats), std::end(kFormats), [kind](const Format& f) { return f.kind == kind; });
}

// The encoders' settings, tuned on a 100-tick run at the defaults and on 1920 x 1080 at
// Pixel size 2 (docs/benchmarks.md has the figures): the dance's sharp squares on black
// need a low constant quality factor to keep their edges; the presets are the fastest
// that keep it.
struct Setting {
    const char* name;
    const char* value;
};
constexpr Setting kH264[] = {{"preset", "veryfast"}, {"crf", "16"}};
constexpr Setting kVp9[] = {{"deadline", "realtime"}, {"cpu-used", "8"}, {"crf", "20"}, {"row-mt", "1"}};
// Level 3 codes slices side by side; every frame a key frame, as FFV1 is meant for keeping.
constexpr Setting kFfv1[] = {{"level", "3"}, {"slicecrc", "1"}};

std::span<const Setting> SettingsOf(VideoKind kind)
{
    switch (kind) {
    case VideoKind::H264:
        return kH264;
    case VideoKind::Vp9:
        return kVp9;
    case VideoKind::Ffv1:
        break;
    }
    return kFfv1;
}

// The libraries' buffer between the muxer and the file.
constexpr int kFileBuffer = 1 << 16;

std::string AvText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// ENOMEM as std::bad_alloc, as the rest of the program reports memory running out.
[[noreturn]] void Failed(const std::string& what, int error)
{
    if (error == AVERROR(ENOMEM))
        throw std::bad_alloc();
    throw std::runtime_error("Video: " + what + ": " + AvText(error));
}

void Check(const std::string& what, int error)
{
    if (error < 0)
        Failed(what, error);
}

class FfmpegEncoder final : public VideoEncoder {
public:
    FfmpegEncoder(VideoSink& sink, const VideoSettings& settings)
        : file(sink), kind(static_cast<VideoKind>(settings.kind)), width(settings.width), height(settings.height),
          stored{settings.storedWidth, settings.storedHeight}
    {
        // A constructor that raises runs no destructor: what Open made so far is let go here.
        try {
            Open(settings.frameMilliseconds, settings.threads);
        } catch (...) {
            Release();
            throw;
        }
    }
    FfmpegEncoder(const FfmpegEncoder&) = delete;
    FfmpegEncoder& operator=(const FfmpegEncoder&) = delete;

    void Add(const uint32_t* pixels) override;
    void Finish() override;

private:
    VideoSink& file;
    VideoKind kind;
    int width;
    int height;
    VideoFile::Size stored;
    bool fileFailed = false;   // the sink refused a write
    AVFormatContext* container = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* converter = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::vector<uint32_t> padded;   // the picture on the stored size's black, where it differs
    int64_t next = 0;   // the next frame's number

public:
    ~FfmpegEncoder() override { Release(); }

private:
    void Release()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(converter);
        avcodec_free_context(&codec);
        if (container != nullptr)
            avformat_free_context(std::exchange(container, nullptr));
        if (io != nullptr) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    static int WritePacket(void* opaque, uint8_t* data, int size)
    {
        auto* encoder = static_cast<FfmpegEncoder*>(opaque);
        if (encoder->file.Write(data, size))
            return size;
        encoder->fileFailed = true;
        return AVERROR(EIO);
    }

    static int64_t SeekFile(void* opaque, int64_t offset, int whence)
    {
        auto* encoder = static_cast<FfmpegEncoder*>(opaque);
        if ((whence & AVSEEK_SIZE) != 0)
            return encoder->file.Size();
        return encoder->file.Seek(offset, whence & ~AVSEEK_FORCE);
    }

    // A failure of the libraries; where the file failed, the program tells its reason.
    [[noreturn]] void Fail(const std::string& what, int error)
    {
        if (fileFailed)
            throw std::runtime_error("Video: the file could not be written");
        Failed(what, error);
    }

    void Open(int frameMilliseconds, int threads)
    {
        // The libraries' own log goes to standard error, beside the program's messages; what
        // fails reaches the caller as an error instead.
        av_log_set_level(AV_LOG_QUIET);
        const Format& format = FormatOf(kind);
        const AVCodec* encoder = avcodec_find_encoder_by_name(format.encoder);
        if (encoder == nullptr)
            throw std::runtime_error(std::string("Video: FFmpeg has no ") + format.encoder + " encoder");

        auto* buffer = static_cast<unsigned char*>(av_malloc(kFileBuffer));
        if (buffer == nullptr)
            throw std::bad_alloc();
        io = avio_alloc_context(buffer, kFileBuffer, 1, this, nullptr, WritePacket,
                                file.Seekable() ? SeekFile : nullptr);
        if (io == nullptr) {
            av_free(buffer);
            throw std::bad_alloc();
        }
        io->seekable = file.Seekable() ? AVIO_SEEKABLE_NORMAL : 0;
        Check("the container", avformat_alloc_output_context2(&container, nullptr, format.muxer, nullptr));
        container->pb = io;
        container->flags |= AVFMT_FLAG_CUSTOM_IO;

        codec = avcodec_alloc_context3(encoder);
        if (codec == nullptr)
            throw std::bad_alloc();
        codec->width = stored.width;
        codec->height = stored.height;
        codec->pix_fmt = format.pixels;
        // One tick a frame: each frame shows for the Interval.
        av_reduce(&codec->time_base.num, &codec->time_base.den, frameMilliseconds, 1000, INT_MAX);
        codec->framerate = av_inv_q(codec->time_base);
        // FFV1's slice threads race on a buffer they share (ThreadSanitizer finds them
        // zeroing it side by side in libavcodec 5.1): it codes on the calling thread.
        codec->thread_count = kind == VideoKind::Ffv1 ? 1 : threads;
        if (format.pixels == AV_PIX_FMT_YUV420P) {
            // What swscale makes of sRGB by default: BT.601's matrix at limited range.
            codec->colorspace = AVCOL_SPC_SMPTE170M;
            codec->color_range = AVCOL_RANGE_MPEG;
            codec->color_primaries = AVCOL_PRI_BT709;
            codec->color_trc = AVCOL_TRC_IEC61966_2_1;
        } else {
            codec->gop_size = 1;
            codec->color_range = AVCOL_RANGE_JPEG;
        }
        if ((container->oformat->flags & AVFMT_GLOBALHEADER) != 0)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        for (const Setting& setting : SettingsOf(kind))
            Check(std::string("the setting ") + setting.name,
                  av_opt_set(codec, setting.name, setting.value, AV_OPT_SEARCH_CHILDREN));
        Check(std::string("the ") + format.encoder + " encoder", avcodec_open2(codec, encoder, nullptr));

        stream = avformat_new_stream(container, nullptr);
        if (stream == nullptr)
            throw std::bad_alloc();
        stream->time_base = codec->time_base;
        Check("the stream", avcodec_parameters_from_context(stream->codecpar, codec));
        AVDictionary* options = nullptr;
        // A FIFO cannot seek back to the index: the MP4 comes in fragments then.
        if (kind == VideoKind::H264 && !file.Seekable())
            av_dict_set(&options, "movflags", "frag_keyframe+empty_moov", 0);
        const int written = avformat_write_header(container, &options);
        av_dict_free(&options);
        if (written < 0)
            Fail("the container's header", written);

        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (frame == nullptr || packet == nullptr)
            throw std::bad_alloc();
        frame->width = stored.width;
        frame->height = stored.height;
        frame->format = format.pixels;
        Check("a frame", av_frame_get_buffer(frame, 0));
        if (format.pixels == AV_PIX_FMT_YUV420P) {
            converter = sws_getContext(stored.width, stored.height, AV_PIX_FMT_RGB32, stored.width, stored.height,
                                       AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
            if (converter == nullptr)
                throw std::bad_alloc();
        }
        if (stored.width != width || stored.height != height)
            padded.assign(static_cast<std::size_t>(stored.width) * static_cast<std::size_t>(stored.height), kBlack);
    }

    // Hands what the encoder has ready to the container.
    void Drain()
    {
        for (;;) {
            const int received = avcodec_receive_packet(codec, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            if (received < 0)
                Fail("the encoder", received);
            packet->duration = 1;   // one frame's time, in the codec's time base
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int written = av_interleaved_write_frame(container, packet);
            if (written < 0)
                Fail("the container", written);
        }
    }

    // The picture's pixels in the stored size, row by row.
    const uint32_t* StoredPixels(const uint32_t* pixels)
    {
        if (padded.empty())
            return pixels;
        for (int y = 0; y < height; ++y)
            std::memcpy(padded.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stored.width),
                        pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                        static_cast<std::size_t>(width) * 4);
        return padded.data();
    }

    static constexpr uint32_t kBlack = 0xFF000000u;
};

void FfmpegEncoder::Add(const uint32_t* picture)
{
    // The encoder may still hold the last frame's buffer.
    Check("a frame", av_frame_make_writable(frame));
    const uint32_t* pixels = StoredPixels(picture);
    const int stride = stored.width * 4;
    if (converter != nullptr) {
        const uint8_t* const source[] = {reinterpret_cast<const uint8_t*>(pixels)};
        sws_scale(converter, source, &stride, 0, stored.height, frame->data, frame->linesize);
    } else {
        av_image_copy_plane(frame->data[0], frame->linesize[0], reinterpret_cast<const uint8_t*>(pixels), stride,
                            stride, stored.height);
    }
    frame->pts = next++;
    const int sent = avcodec_send_frame(codec, frame);
    if (sent < 0)
        Fail("the encoder", sent);
    Drain();
}

void FfmpegEncoder::Finish()
{
    const int sent = avcodec_send_frame(codec, nullptr);
    if (sent < 0)
        Fail("the encoder", sent);
    Drain();
    const int ended = av_write_trailer(container);
    if (ended < 0)
        Fail("the container's end", ended);
    avio_flush(io);
    if (fileFailed || io->error < 0)
        Fail("the file", io->error);
}

} // namespace

extern "C" __attribute__((visibility("default"))) VideoEncoder* WormdanceNewVideoEncoder(VideoSink& sink,
                                                                                          const VideoSettings& settings)
{
    return new FfmpegEncoder(sink, settings);
}
