#pragma once
// The recorder thread of the window's recording: it takes the pictures the window paints,
// one at a time through a short queue, and encodes each as it comes, never holding the
// pictures: into an animated WebP (only its encoded rectangles kept, the file written at
// the end), a GIF or a video (written as they come to a temporary put in place at the
// end), the format chosen by the file's suffix. The file is whole or absent. Touches nothing of Qt's: the pictures come as PixelPicture
// copies, and the end is told through a callback the thread calls once, last.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "picture/pixel_surface.h"

class RecordingThread {
public:
    // How many pictures may wait for the encoder; a picture that finds the queue full is
    // left out (the window does not wait for the encoder).
    static constexpr std::size_t kQueuedPictures = 8;
    // The most the animation may take while it is gathered: a recording that would
    // outgrow it ends there, with an error.
    static constexpr uint64_t kRoom = uint64_t{2} << 30;

    // Why the window cannot record to `path` with frames of `frameMilliseconds`: an
    // unknown suffix, or an Interval a GIF cannot time; empty when it can.
    static std::string FormatProblem(const std::string& path, int frameMilliseconds);

    // Records pictures of `width` x `height`, each shown for `frameMilliseconds`, into
    // `path`. `ended` is called on the recorder thread once it has ended, by Stop or by a
    // failure, after the file is in place or given up.
    RecordingThread(std::string path, int width, int height, int frameMilliseconds, std::function<void()> ended);
    // Stops and waits for the thread (the file is finished first).
    ~RecordingThread();
    RecordingThread(const RecordingThread&) = delete;
    RecordingThread& operator=(const RecordingThread&) = delete;

    // Hands the next picture over. False when it was left out: the queue was full. After
    // Stop or a failure pictures are ignored.
    bool Offer(PixelPicture picture);
    // Ends the recording once the waiting pictures are encoded. Returns at once.
    void Stop();
    // Waits for the thread; returns why the recording failed, or an empty text when the
    // file is in place.
    std::string Wait();
    // Whether the thread has ended (`ended` is being called or has been).
    bool HasEnded();

private:
    void Run();
    void Encode();
    // Waits for the next picture; false once stopped and none is left.
    bool NextPicture(PixelPicture& picture);

    std::string path_;
    int width_;
    int height_;
    int frameMilliseconds_;
    std::function<void()> ended_;

    std::mutex lock_;
    std::condition_variable waiting_;
    std::deque<PixelPicture> queue_;   // guarded by lock_
    bool stopping_ = false;            // guarded by lock_
    bool failed_ = false;              // guarded by lock_
    bool over_ = false;                // guarded by lock_
    std::string problem_;              // the thread's until it has ended
    std::thread thread_;
};
