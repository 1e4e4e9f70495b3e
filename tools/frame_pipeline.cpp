#include "tools/frame_pipeline.h"

#include <memory>
#include <system_error>
#include <utility>

#include "platform/thread_memory.h"

namespace {
// Enough to keep every worker busy while the dance paints the next frame, and few enough
// that the frames waiting hold little memory (about 1.2 MB each).
constexpr std::size_t kInFlightPerWorker = 2;
} // namespace

uint64_t FramePipeline::Bytes(int threads, uint64_t frameBytes, uint64_t scratchBytes)
{
    if (threads <= 1)
        return frameBytes + scratchBytes;
    const auto workers = static_cast<uint64_t>(threads);
    // Push copies a frame before it waits for room.
    const uint64_t frames = kInFlightPerWorker * workers + 1;
    return workers * (ThreadBytes() + scratchBytes) + frames * frameBytes;
}

FramePipeline::FramePipeline(int threads, PreviousFrame previous, Step encode, Step deliver, Progress progress)
    : encode_(std::move(encode)), deliver_(std::move(deliver)), progress_(std::move(progress)), previous_(previous)
{
    if (threads <= 1)
        return;
    workers_.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) {
        try {
            workers_.emplace_back(&FramePipeline::Work, this);
        } catch (const std::system_error&) {
            // The system would start no more threads (out of memory or address space):
            // the ones running do the work, or none and Push does it itself.
            break;
        }
    }
    mostInFlight_ = kInFlightPerWorker * workers_.size();
}

FramePipeline::~FramePipeline()
{
    {
        const std::lock_guard lock(mutex_);
        abandoned_ = true;
        queue_.clear();
    }
    Stop();
}

void FramePipeline::Report(uint64_t delivered)
{
    if (delivered == reported_)
        return;
    reported_ = delivered;
    if (progress_)
        progress_(delivered);
}

void FramePipeline::WaitForProgress(std::unique_lock<std::mutex>& lock)
{
    delivered_.wait(lock);
    const uint64_t delivered = deliveredCount_;
    lock.unlock();
    Report(delivered);
    lock.lock();
}

void FramePipeline::Push(const PixelPicture& picture)
{
    // The dance paints its next picture into the same pixels: the frame gets pixels of
    // its own.
    auto copy = std::make_shared<const PixelPicture>(picture);
    std::shared_ptr<const PixelPicture> previous;
    if (previous_ == PreviousFrame::Handed)
        previous = std::exchange(last_, copy);
    if (workers_.empty()) {
        Frame frame{pushed_++, std::move(copy), std::move(previous), {}, {}, {}};
        encode_(frame);
        deliver_(frame);
        nextToDeliver_ = pushed_;
        Report(++deliveredCount_);
        return;
    }

    std::unique_lock lock(mutex_);
    while (!failure_ && pushed_ - nextToDeliver_ >= mostInFlight_)
        WaitForProgress(lock);
    if (failure_)
        std::rethrow_exception(failure_);
    queue_.push_back(Frame{pushed_++, std::move(copy), std::move(previous), {}, {}, {}});
    const uint64_t delivered = deliveredCount_;
    lock.unlock();
    work_.notify_one();
    Report(delivered);
}

void FramePipeline::Finish()
{
    if (workers_.empty())
        return;
    std::unique_lock lock(mutex_);
    // Frames after a failure are skipped, not delivered, so this ends either way; and once
    // it has, no worker is still at work on a frame.
    while (nextToDeliver_ < pushed_)
        WaitForProgress(lock);
    const std::exception_ptr failure = failure_;
    const uint64_t delivered = deliveredCount_;
    lock.unlock();
    Stop();
    Report(delivered);
    if (failure)
        std::rethrow_exception(failure);
}

void FramePipeline::Stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    turn_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
    workers_.clear();
}

void FramePipeline::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return;
        Frame frame = std::move(queue_.front());
        queue_.pop_front();
        const bool skip = failure_ != nullptr;
        lock.unlock();

        std::exception_ptr error;
        if (!skip) {
            try {
                encode_(frame);
            } catch (...) {
                error = std::current_exception();
            }
        }

        lock.lock();
        turn_.wait(lock, [&] { return abandoned_ || nextToDeliver_ == frame.index; });
        if (abandoned_)
            return;
        if (error && !failure_)
            failure_ = error;
        if (!failure_) {
            lock.unlock();
            try {
                deliver_(frame);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            if (error)
                failure_ = error;
            else
                ++deliveredCount_;
        }
        ++nextToDeliver_;
        turn_.notify_all();
        delivered_.notify_all();
    }
}
