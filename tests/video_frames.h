/*
 * Turns a picture, a video file or a GIF file into the same flat form, three bytes a pixel, so
 * that a test can set them side by side. The two decoding functions open a path, collect every
 * property a test checks and hand it all back in one struct, whose flag must be looked at before
 * the rest. A decoded picture larger than its source is first cut to size; then it is compared
 * byte for byte or by its signal-to-noise ratio. Nothing is shared between calls.
 */
#pragma once
// Videos and GIFs taken apart again with the libraries' own decoders (FFmpeg's, giflib's),
// for comparing their frames with the pictures they were made from.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}
#include <gif_lib.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// Frames as 8-bit red, green, blue, row by row.
using RgbFrame = std::vector<uint8_t>;

// Reading through pixel() gives the same bytes whatever format the image is stored in; alpha is
// dropped. An image that failed to load has no width or height and gives an empty frame.
inline RgbFrame RgbFrameOf(const QImage& image)
{
    RgbFrame rgb;
    rgb.reserve(static_cast<std::size_t>(image.width()) * image.height() * 3);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            rgb.insert(rgb.end(), {uint8_t(qRed(pixel)), uint8_t(qGreen(pixel)), uint8_t(qBlue(pixel))});
        }
    }
    return rgb;
}

// The picture's part of a decoded frame `storedWidth` wide, and the most any channel of
// the padding beyond it holds.
inline RgbFrame Cropped(const RgbFrame& frame, int storedWidth, int storedHeight, int width, int height, int& padding)
{
    // The picture sits at the top left: 553x553 stored as 554x554 leaves column 553 and row 553 as
    // padding. The padding value is only ever raised, so the caller sets it to 0 first.
    RgbFrame rgb;
    for (int y = 0; y < storedHeight; ++y) {
        for (int x = 0; x < storedWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                const uint8_t value = frame[(static_cast<std::size_t>(y) * storedWidth + x) * 3 + c];
                if (x < width && y < height)
                    rgb.push_back(value);
                else
                    padding = std::max<int>(padding, value);
            }
        }
    }
    return rgb;
}

// Packs each pixel into one 24-bit number and lets a set drop the repeats. The frame's size must
// be a multiple of three.
inline std::size_t Colours(const RgbFrame& frame)
{
    std::set<uint32_t> colours;
    for (std::size_t k = 0; k < frame.size(); k += 3)
        colours.insert(uint32_t(frame[k]) << 16 | uint32_t(frame[k + 1]) << 8 | frame[k + 2]);
    return colours.size();
}

// Peak signal-to-noise ratio in decibels, over all channels together. If every channel is off by
// 1, the mean square is 1 and the result is 10 * log10(65025), about 48.1. Equal frames give
// INFINITY instead of a division by zero. The second frame must be no shorter than the first.
inline double Psnr(const RgbFrame& a, const RgbFrame& b)
{
    double squares = 0;
    for (std::size_t k = 0; k < a.size(); ++k)
        squares += double(int(a[k]) - int(b[k])) * double(int(a[k]) - int(b[k]));
    return squares == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * double(a.size()) / squares);
}

struct DecodedVideo {
    // Set once the decoder has opened, and cleared again if it refuses a packet.
    bool valid = false;
    std::string codec;
    std::string pixelFormat;
    int width = 0;
    int height = 0;
    AVRational frameRate{0, 1};
    double seconds = 0;   // the container's duration
    std::vector<int64_t> milliseconds;   // when each frame shows, from the start
    std::vector<RgbFrame> frames;
};

// Every frame of the file's video, converted to RGB as players convert it (BT.601 at
// limited range, as the file says, for 4:2:0; packed RGB as it is).
inline DecodedVideo DecodeVideo(const std::string& path)
{
    DecodedVideo video;
    AVFormatContext* container = nullptr;
    if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0)
        return video;
    const AVCodec* decoder = nullptr;
    // Either failure ends as a negative stream, which leaves the codec null, skips the decoding
    // and still reaches the clean-up at the end.
    const int stream = avformat_find_stream_info(container, nullptr) < 0
                           ? -1
                           : av_find_best_stream(container, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    AVCodecContext* codec = stream < 0 ? nullptr : avcodec_alloc_context3(decoder);
    if (codec != nullptr && avcodec_parameters_to_context(codec, container->streams[stream]->codecpar) >= 0 &&
        avcodec_open2(codec, decoder, nullptr) >= 0) {
        video.valid = true;
        video.codec = decoder->name;
        video.pixelFormat = av_get_pix_fmt_name(codec->pix_fmt);
        video.width = codec->width;
        video.height = codec->height;
        video.frameRate = container->streams[stream]->avg_frame_rate;
        video.seconds = container->duration == AV_NOPTS_VALUE ? 0 : double(container->duration) / AV_TIME_BASE;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        SwsContext* converter = nullptr;
        const auto receive = [&] {
            while (avcodec_receive_frame(codec, frame) >= 0) {
                // From the stream's time base to milliseconds: a timestamp of 3 at 1/20 s becomes
                // 150.
                video.milliseconds.push_back(
                    av_rescale_q(frame->best_effort_timestamp, container->streams[stream]->time_base, {1, 1000}));
                // The converter is kept from frame to frame and rebuilt only when the size or
                // pixel format changes.
                converter = sws_getCachedContext(converter, frame->width, frame->height, AVPixelFormat(frame->format),
                                                 frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr,
                                                 nullptr, nullptr);
                // swscale's vector code may write a little past a row's end.
                constexpr std::size_t kSlack = 64;
                const std::size_t bytes = static_cast<std::size_t>(frame->width) * frame->height * 3;
                RgbFrame rgb(bytes + kSlack);
                uint8_t* const planes[] = {rgb.data()};
                const int strides[] = {frame->width * 3};
                sws_scale(converter, frame->data, frame->linesize, 0, frame->height, planes, strides);
                // Drops the slack again, so that the frame's size is exactly that of its pixels
                // and whole frames compare equal.
                rgb.resize(bytes);
                video.frames.push_back(std::move(rgb));
            }
        };
        while (av_read_frame(container, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(codec, packet) < 0)
                video.valid = false;
            av_packet_unref(packet);
            // Emptying the decoder after each packet keeps it ready to take the next one.
            receive();
        }
        // A null packet tells the decoder that the input has ended; the frames it still holds back
        // come out in the last receive, without which the video would end short.
        avcodec_send_packet(codec, nullptr);
        receive();
        sws_freeContext(converter);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    avcodec_free_context(&codec);
    avformat_close_input(&container);
    return video;
}

struct DecodedGif {
    // Cleared again at the first frame that has no colour table or does not cover the whole
    // canvas; decoding stops there.
    bool valid = false;
    int width = 0;
    int height = 0;
    bool loops = false;              // NETSCAPE2.0 with a loop count of 0: for ever
    std::vector<int> delays;         // hundredths of a second, frame by frame
    std::vector<int> tableSizes;     // each frame's own colour table
    std::vector<RgbFrame> frames;    // each a whole picture here
};

inline DecodedGif DecodeGif(const std::string& path)
{
    DecodedGif gif;
    int error = 0;
    GifFileType* file = DGifOpenFileName(path.c_str(), &error);
    if (file == nullptr)
        return gif;
    if (DGifSlurp(file) == GIF_OK) {
        gif.valid = true;
        gif.width = file->SWidth;
        gif.height = file->SHeight;
        for (int k = 0; k < file->ImageCount; ++k) {
            const SavedImage& image = file->SavedImages[k];
            for (int e = 0; e < image.ExtensionBlockCount; ++e) {
                const ExtensionBlock& block = image.ExtensionBlocks[e];
                if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                    std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < image.ExtensionBlockCount) {
                    const ExtensionBlock& loop = image.ExtensionBlocks[e + 1];
                    // The loop count is in the data block after the identifier: a 1, then the
                    // count, low byte first. {1, 0, 0} loops for ever, {1, 5, 0} does not.
                    gif.loops = loop.ByteCount == 3 && loop.Bytes[0] == 1 && loop.Bytes[1] == 0 && loop.Bytes[2] == 0;
                }
            }
            // Zeroed first, so a frame without a graphics control block counts as a delay of 0.
            GraphicsControlBlock control{};
            DGifSavedExtensionToGCB(file, k, &control);
            gif.delays.push_back(control.DelayTime);
            // A frame's own table goes before the file's shared one.
            const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : file->SColorMap;
            if (map == nullptr || image.ImageDesc.Left != 0 || image.ImageDesc.Top != 0 ||
                image.ImageDesc.Width != gif.width || image.ImageDesc.Height != gif.height) {
                gif.valid = false;
                break;
            }
            gif.tableSizes.push_back(map->ColorCount);
            RgbFrame rgb;
            rgb.reserve(static_cast<std::size_t>(gif.width) * gif.height * 3);
            for (int p = 0; p < gif.width * gif.height; ++p) {
                const GifColorType colour = map->Colors[image.RasterBits[p]];
                rgb.insert(rgb.end(), {colour.Red, colour.Green, colour.Blue});
            }
            gif.frames.push_back(std::move(rgb));
        }
    }
    DGifCloseFile(file, &error);
    return gif;
}
