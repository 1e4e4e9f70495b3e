#include "ui/recording_thread.h"

#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "picture_files/webp_animation.h"
#include "platform/error_message.h"
#include "platform/file_writer.h"

RecordingThread::RecordingThread(std::string path, int width, int height, int frameMilliseconds,
                                 std::function<void()> ended)
    : path_(std::move(path)), width_(width), height_(height), frameMilliseconds_(frameMilliseconds),
      ended_(std::move(ended)), thread_([this] { Run(); })
{
}

RecordingThread::~RecordingThread()
{
    Stop();
    if (thread_.joinable())
        thread_.join();
}

bool RecordingThread::Offer(PixelPicture picture)
{
    {
        const std::lock_guard<std::mutex> guard(lock_);
        if (stopping_ || failed_)
            return true;
        if (queue_.size() >= kQueuedPictures)
            return false;
        queue_.push_back(std::move(picture));
    }
    waiting_.notify_one();
    return true;
}

void RecordingThread::Stop()
{
    {
        const std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    waiting_.notify_one();
}

std::string RecordingThread::Wait()
{
    if (thread_.joinable())
        thread_.join();
    return problem_;
}

bool RecordingThread::HasEnded()
{
    const std::lock_guard<std::mutex> guard(lock_);
    return over_;
}

void RecordingThread::Run()
{
    try {
        Encode();
    } catch (...) {
        problem_ = ErrorMessage(std::current_exception());
    }
    {
        const std::lock_guard<std::mutex> guard(lock_);
        failed_ = !problem_.empty();
        over_ = true;
        queue_.clear();
    }
    ended_();
}

void RecordingThread::Encode()
{
    WebpAnimation animation(width_, height_, frameMilliseconds_, kRoom);
    std::optional<PixelPicture> previous;
    for (;;) {
        PixelPicture picture;
        {
            std::unique_lock<std::mutex> guard(lock_);
            waiting_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                break;
            picture = std::move(queue_.front());
            queue_.pop_front();
        }
        animation.Add(EncodeWebpFrame(picture, previous ? &*previous : nullptr));
        previous = std::move(picture);
    }
    const std::vector<char> file = animation.Finish();
    const std::string problem = WriteWholeFile(path_, file);
    if (!problem.empty())
        problem_ = "Cannot save the recording to '" + path_ + "': " + problem;
}
