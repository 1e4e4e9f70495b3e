#pragma once
// A run's pictures as a video file, through FFmpeg's libraries (in a module loaded only
// when a video is written): the container and codec chosen by the file's suffix. Frames are encoded one at a time as they come and the file
// is written as the encoder makes it (StreamedFile), so memory stays bounded however long
// the run: the file is whole under its name once Finish has returned, and absent before.
// Every frame shows for the same number of milliseconds. The codec may start threads of
// its own, which end with the file.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "picture/pixel_surface.h"

class VideoEncoder;

enum class VideoKind {
    H264,   // .mp4: H.264 (libx264), 4:2:0, what every player and site takes
    Vp9,    // .webm: VP9 (libvpx), 4:2:0, for the web
    Ffv1,   // .mkv: FFV1 in RGB, lossless: decodes to exactly the pictures given
};

// The kind a file name's suffix asks for (in any case), or none.
std::optional<VideoKind> VideoKindOf(const std::string& name);
// The suffixes, for messages: ".mp4, .webm or .mkv".
std::string VideoSuffixes();

class VideoFile {
public:
    // The size the video is stored at: the pictures' own, or one more pixel of black at
    // the right or the bottom where the codec needs an even width or height (4:2:0).
    struct Size {
        int width;
        int height;
    };
    static Size StoredSize(VideoKind kind, int width, int height);

    // Starts `path` (a temporary until Finish) for pictures of `width` x `height`, each
    // showing for `frameMilliseconds` (1 or more). Raises AppError ("Cannot write ...:
    // reason" where the file cannot be made), std::bad_alloc when memory runs out.
    VideoFile(const std::string& path, VideoKind kind, int width, int height, int frameMilliseconds);
    // A video not finished is discarded, nothing left behind.
    ~VideoFile();
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    // Encodes the next picture (the size given) and writes what the encoder has ready.
    // Raises AppError when the encoder or the file fails, std::bad_alloc when memory runs out.
    void Add(const PixelPicture& picture);
    // Drains the encoder, writes the container's end and puts the file in place. Raises
    // as Add; the file is discarded then.
    void Finish();

    // The most the encoder of this kind holds at once for pictures of this size on
    // `threads` threads of its own (its frames in flight, look-ahead and threads'
    // buffers), as measured with a margin. A VideoFile's codec takes WorkerThreadCount().
    static uint64_t EncoderBytes(VideoKind kind, int width, int height, int threads);

private:
    class Sink;
    // Runs a step of the encoder's, its failure told as the program's.
    template <typename Step>
    void Call(Step step);

    std::string path_;
    int width_;
    int height_;
    std::unique_ptr<Sink> sink_;
    std::unique_ptr<VideoEncoder> encoder_;   // written to sink_, which outlives it
};
