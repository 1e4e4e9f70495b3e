/*
 * Encodes a recording on its own thread while another thread supplies the pictures. Offer puts
 * pictures into a bounded queue, NextPicture takes them out in order, and Encode feeds them to the
 * writer chosen by the path's suffix. Stop ends the input but lets queued pictures be encoded
 * first; Wait then joins the thread and returns the error text, empty on success. The queue and
 * the state flags are shared under lock_.
 */
#include "ui/recording_thread.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "picture_files/gif_animation.h"
#include "picture_files/video_file.h"
#include "picture_files/webp_animation.h"
#include "platform/error_message.h"
#include "platform/file_writer.h"

namespace {

enum class Format { Webp, Gif, Video, Unknown };

// As the renderer reads an animation's and a video's name: the suffix in any case; a name
// without one is a WebP, as the save dialog's default suffix makes it.
Format FormatOf(const std::string& path)
{
    // Without a slash, find_last_of gives npos and adding 1 wraps to 0, so the whole path is the
    // name. Cutting the folders off first keeps their dots out: "a.b/run" has no suffix and is a
    // WebP.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return Format::Webp;
    std::string suffix = name.substr(dot + 1);
    for (char& c : suffix)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (suffix == "webp")
        return Format::Webp;
    if (suffix == "gif")
        return Format::Gif;
    return VideoKindOf(path) ? Format::Video : Format::Unknown;
}

} // namespace

// The thread starts inside the initialiser list, so every member Run uses must be declared before
// thread_.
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

// False means only that the queue is full. Once stopping or failed, the picture is dropped and the
// answer is true, so a caller has no reason to offer it again.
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

// Blocks until encoding ends, which without a Stop happens only on failure. The join also makes it
// valid to read problem_ without the lock.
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
    // Called on the recording thread after the lock is released, so the callback may call
    // HasEnded, which already gives true. It must not call Wait, as a thread cannot join itself.
    ended_();
}

std::string RecordingThread::FormatProblem(const std::string& path, int frameMilliseconds)
{
    switch (FormatOf(path)) {
    case Format::Gif:
        if (frameMilliseconds >= GifAnimation::kShortestFrame && frameMilliseconds <= GifAnimation::kLongestFrame)
            return std::string();
        return "Interval must be from " + std::to_string(GifAnimation::kShortestFrame) + " to " +
               std::to_string(GifAnimation::kLongestFrame) + " ms for a GIF animation, not " +
               std::to_string(frameMilliseconds);
    case Format::Unknown:
        return "the window records to .webp, .gif, " + VideoSuffixes() + " files";
    case Format::Webp:
    case Format::Video:
        break;
    }
    return std::string();
}

bool RecordingThread::NextPicture(PixelPicture& picture)
{
    std::unique_lock<std::mutex> guard(lock_);
    waiting_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
    // Empty here implies stopping, so pictures queued before Stop are still handed out.
    if (queue_.empty())
        return false;
    picture = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

void RecordingThread::Encode()
{
    // GIFs and videos are written as the pictures come, to a temporary that Finish puts in
    // place and that the destructor discards where anything failed before.
    switch (FormatOf(path_)) {
    case Format::Video: {
        // FormatOf answers Video only when VideoKindOf found a kind, so the dereference has a
        // value.
        VideoFile video(path_, *VideoKindOf(path_), width_, height_, frameMilliseconds_);
        for (PixelPicture picture; NextPicture(picture);)
            video.Add(picture);
        video.Finish();
        return;
    }
    case Format::Gif: {
        GifAnimation gif(path_, width_, height_, frameMilliseconds_);
        for (PixelPicture picture; NextPicture(picture);)
            gif.Add(IndexGifFrame(picture));
        gif.Finish();
        return;
    }
    case Format::Webp:
    case Format::Unknown:
        break;
    }
    // A WebP is gathered in memory, its encoded rectangles only, and written whole at the end.
    WebpAnimation animation(width_, height_, frameMilliseconds_, kRoom);
    std::optional<PixelPicture> previous;
    for (PixelPicture picture; NextPicture(picture);) {
        animation.Add(EncodeWebpFrame(picture, previous ? &*previous : nullptr));
        // Moved only after encoding, which compares against the preceding picture; the first has
        // none and passes null.
        previous = std::move(picture);
    }
    const std::vector<char> file = animation.Finish();
    const std::string problem = WriteWholeFile(path_, file);
    if (!problem.empty())
        problem_ = "Cannot save the recording to '" + path_ + "': " + problem;
}
