#pragma once
// The frames of a run on their way from the dance to their files. Each frame passes two
// steps: `encode`, which worker threads run for several frames at once while the dance
// goes on, then `deliver`, run for one frame at a time in the order the frames came. A
// frame that fails stops the run: no later frame is delivered, and the failure (the first
// in frame order) is raised to the dance's thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "picture/pixel_surface.h"
#include "picture_files/gif_animation.h"
#include "picture_files/webp_animation.h"

struct Frame {
    uint64_t index = 0;
    // A copy of its own, not shared with the dance's surface, and the frame before's
    // (none for the first, and none unless asked for), for what is encoded as a change.
    std::shared_ptr<const PixelPicture> picture;
    std::shared_ptr<const PixelPicture> previous;
    std::vector<char> encoded;   // what `encode` made of it
    WebpFrame animated;   // the same, as a frame of an animation
    GifFrame gif;         // the same, as a frame of a GIF
};

// Whether each frame is handed the one before it. Handing it over keeps the last frame's
// copy from one Push to the next.
enum class PreviousFrame { Handed, Dropped };

class FramePipeline {
public:
    using Step = std::function<void(Frame&)>;
    // Told the number of frames delivered so far, on the thread that pushes frames.
    using Progress = std::function<void(uint64_t delivered)>;

    // Starts `threads` workers; with 1, or where no thread can be started, both steps run
    // at once in Push, on the calling thread.
    FramePipeline(int threads, PreviousFrame previous, Step encode, Step deliver, Progress progress = {});
    // Abandons frames not yet delivered (after an error) and stops the workers.
    ~FramePipeline();
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // Hands over a picture as the next frame (copied here). Waits while a few frames per
    // worker are in flight. Raises the failure of an earlier frame.
    void Push(const PixelPicture& picture);
    // Waits until every frame pushed is delivered, then stops the workers. Raises the
    // first failure.
    void Finish();

    int Workers() const { return static_cast<int>(workers_.size()); }

    // The most a pipeline of `threads` takes at once beside the frame being painted: its
    // workers' stacks and encoders' scratch (`scratchBytes` each), and its frames in
    // flight, each `frameBytes` with what is encoded of it (and the frame before, where it
    // is handed over). Steps run in Push take one frame and one encoder's scratch.
    static uint64_t Bytes(int threads, uint64_t frameBytes, uint64_t scratchBytes);

private:
    void Work();
    // Called with the lock held; reports and waits once.
    void WaitForProgress(std::unique_lock<std::mutex>& lock);
    // On the pushing thread only.
    void Report(uint64_t delivered);
    void Stop();

    Step encode_;
    Step deliver_;
    Progress progress_;
    PreviousFrame previous_;
    std::vector<std::thread> workers_;
    std::size_t mostInFlight_ = 1;
    std::shared_ptr<const PixelPicture> last_;   // on the pushing thread only; kept when handed over

    std::mutex mutex_;
    std::condition_variable work_;        // a frame is queued, or the workers are to stop
    std::condition_variable turn_;        // the next frame in order may be delivered
    std::condition_variable delivered_;   // a frame has been delivered or has failed
    std::deque<Frame> queue_;
    uint64_t pushed_ = 0;
    uint64_t nextToDeliver_ = 0;          // frames before it are delivered (or skipped)
    uint64_t deliveredCount_ = 0;
    uint64_t reported_ = 0;               // on the pushing thread only
    std::exception_ptr failure_;
    bool stopping_ = false;               // no more frames are coming
    bool abandoned_ = false;              // frames not yet delivered are dropped
};
