#pragma once
// What the video module (video_module.cpp, a library loaded only when a video is written,
// so that every other run of the programs loads none of FFmpeg's hundred-odd libraries)
// and the program that loads it (video_file.cpp) share: the encoder's interface and the
// one function the module exports. The module writes through the program's file writer,
// handed over as a VideoSink, so that the program's record of its temporaries (for a
// stopping signal) holds the video's too. Both are built together, from one source.

#include <cstdint>

// The program's end of the file.
class VideoSink {
public:
    // Appends at the current position; false where the file could not take it.
    virtual bool Write(const uint8_t* data, int size) = 0;
    // As lseek; -1 where it cannot.
    virtual long long Seek(long long offset, int whence) = 0;
    virtual long long Size() = 0;
    virtual bool Seekable() = 0;

protected:
    ~VideoSink() = default;
};

// The module's encoder. Its calls raise std::runtime_error (the reason, for the
// program's message) or std::bad_alloc.
class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;
    // A picture of 0xffRRGGBB words, the width and height given, row after row.
    virtual void Add(const uint32_t* pixels) = 0;
    // Drains the encoder and writes the container's end.
    virtual void Finish() = 0;
};

struct VideoSettings {
    int kind;                // a VideoKind
    int width;               // the pictures'
    int height;
    int storedWidth;         // the video's, with its padding
    int storedHeight;
    int frameMilliseconds;
    int threads;             // the codec's own
};

// The function the module exports, by this name: a new encoder writing to `sink`, which
// outlives it. Raises as the encoder's calls do.
using NewVideoEncoder = VideoEncoder* (*)(VideoSink& sink, const VideoSettings& settings);
inline constexpr char kNewVideoEncoderName[] = "WormdanceNewVideoEncoder";
