#pragma once
// A run's pictures as a looping animated GIF, written as it goes (StreamedFile): whole
// under its name once Finish has returned, absent before, and never held in memory.
// Each frame is the whole picture with a colour table of its own: its colours exactly
// where it has at most 256 (a picture of one ramp has), otherwise the 256 giflib's
// median cut chooses. Starts no thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "picture/pixel_surface.h"

struct GifFileType;

// A picture as a GIF's image: its colour table (red, green, blue; a power of two of
// entries, 2 to 256) and a table index for each pixel.
struct GifFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> colours;
    std::vector<uint8_t> indices;
};

// `picture` as a frame. Safe to call from several threads at once. Raises std::bad_alloc
// when memory runs out, AppError when giflib's colour choice fails.
GifFrame IndexGifFrame(const PixelPicture& picture);

class GifAnimation {
public:
    // The shortest and longest frame times taken, in milliseconds: viewers show delays
    // under 2 hundredths of a second slower than asked, and a delay is 16 bits of them.
    static constexpr int kShortestFrame = 20;
    static constexpr int kLongestFrame = 655350;

    // Starts `path` (a temporary until Finish) for frames of `width` x `height` (1 to
    // 65535), each showing for `frameMilliseconds` (kShortestFrame to kLongestFrame).
    // Raises AppError ("Cannot write ...: reason" where the file cannot be made).
    GifAnimation(const std::string& path, int width, int height, int frameMilliseconds);
    // An animation not finished is discarded, nothing left behind.
    ~GifAnimation();
    GifAnimation(const GifAnimation&) = delete;
    GifAnimation& operator=(const GifAnimation&) = delete;

    // Writes the next frame. Raises AppError when the file fails.
    void Add(const GifFrame& frame);
    // Ends the file and puts it in place. Raises as Add; the file is discarded then.
    void Finish();

    // How long frame `index` (from 0) shows, in hundredths of a second: its end, at
    // (index + 1) x `frameMilliseconds`, rounded to the nearest hundredth (halves up),
    // less the one before's. So each delay is the Interval rounded down or up, and the
    // frames' total never drifts more than 5 ms from the run's.
    static int DelayCentiseconds(uint64_t index, int frameMilliseconds);

    // What IndexGifFrame holds while it works on a picture of this size, and its frame.
    static uint64_t FrameBytes(int width, int height);

private:
    struct Output;
    std::string path_;
    int frameMilliseconds_;
    uint64_t frames_ = 0;
    std::unique_ptr<Output> output_;   // the file the encoder writes
    GifFileType* gif_ = nullptr;
};
