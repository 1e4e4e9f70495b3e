#pragma once
// An animated WebP taken apart with libwebp's own decoder, for comparing its frames with
// the pictures they were made from.

#include <webp/demux.h>

#include <cstring>
#include <vector>

#include <QByteArray>
#include <QImage>

struct DecodedAnimation {
    bool valid = false;
    int width = 0;
    int height = 0;
    int loopCount = -1;
    std::vector<QImage> frames;     // as shown, ARGB32: pixel() holds the alpha too
    std::vector<int> endTimes;      // milliseconds from the start at which each frame ends
};

inline DecodedAnimation DecodeAnimation(const QByteArray& file)
{
    DecodedAnimation animation;
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return animation;
    options.color_mode = MODE_BGRA;   // the byte order of a 0xAARRGGBB word on this machine
    options.use_threads = 0;
    const WebPData data{reinterpret_cast<const uint8_t*>(file.constData()), static_cast<size_t>(file.size())};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr)
        return animation;
    WebPAnimInfo info;
    if (WebPAnimDecoderGetInfo(decoder, &info)) {
        animation.valid = true;
        animation.width = static_cast<int>(info.canvas_width);
        animation.height = static_cast<int>(info.canvas_height);
        animation.loopCount = static_cast<int>(info.loop_count);
        while (WebPAnimDecoderHasMoreFrames(decoder)) {
            uint8_t* pixels = nullptr;
            int endTime = 0;
            if (!WebPAnimDecoderGetNext(decoder, &pixels, &endTime)) {
                animation.valid = false;
                break;
            }
            QImage frame(animation.width, animation.height, QImage::Format_ARGB32);
            for (int y = 0; y < animation.height; ++y)
                std::memcpy(frame.scanLine(y), pixels + static_cast<std::size_t>(y) * animation.width * 4,
                            static_cast<std::size_t>(animation.width) * 4);
            animation.frames.push_back(frame);
            animation.endTimes.push_back(endTime);
        }
    }
    WebPAnimDecoderDelete(decoder);
    return animation;
}
