// The program's side of a video: the kinds and sizes, the file, and the video module
// loaded the first time a video is written (video_encoder.h says why).

#include "picture_files/video_file.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/errors.h"
#include "platform/file_writer.h"
#include "platform/worker_threads.h"
#include "video_encoder.h"

namespace {

struct Suffix {
    VideoKind kind;
    const char* suffix;
};
constexpr Suffix kSuffixes[] = {{VideoKind::H264, "mp4"}, {VideoKind::Vp9, "webm"}, {VideoKind::Ffv1, "mkv"}};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The module of this build: beside the build's programs where this one runs from the build
// folder (the tests), otherwise the installed one; a package's programs know only that.
std::string ModulePath()
{
    const std::string installed = WORMDANCE_VIDEO_MODULE_INSTALLED;
#ifdef WORMDANCE_VIDEO_MODULE_BUILT
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string built = WORMDANCE_VIDEO_MODULE_BUILT;
    const std::string buildFolder = WORMDANCE_BUILD_FOLDER "/";
    if (!error && program.string().compare(0, buildFolder.size(), buildFolder) == 0)
        return built;
    return access(installed.c_str(), R_OK) == 0 ? installed : built;
#else
    return installed;
#endif
}

// The module's encoder factory, loaded once and kept for the process's life (FFmpeg's
// codecs are not made to be unloaded).
NewVideoEncoder LoadModule()
{
    const std::string path = ModulePath();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // Debian ships the module in a package of its own, which the renderer only suggests:
    // name it, so the one who asked for a video knows what to install.
    if (module == nullptr)
        throw AppError(std::string("Video: cannot load the video module (install the package wormdance-video): ") +
                       dlerror());
    auto* factory = reinterpret_cast<NewVideoEncoder>(dlsym(module, kNewVideoEncoderName));
    if (factory == nullptr)
        throw AppError("Video: '" + path + "' is not this build's video module");
    return factory;
}

} // namespace

std::optional<VideoKind> VideoKindOf(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos)
        return std::nullopt;
    std::string suffix = file.substr(dot + 1);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), Lower);
    for (const Suffix& known : kSuffixes) {
        if (suffix == known.suffix)
            return known.kind;
    }
    return std::nullopt;
}

std::string VideoSuffixes()
{
    return ".mp4, .webm or .mkv";
}

VideoFile::Size VideoFile::StoredSize(VideoKind kind, int width, int height)
{
    // FFV1 keeps RGB at any size; the others store 4:2:0, whose colour planes are half
    // the size.
    if (kind == VideoKind::Ffv1)
        return {width, height};
    return {width + (width & 1), height + (height & 1)};
}

uint64_t VideoFile::EncoderBytes(VideoKind kind, int width, int height, int threads)
{
    // Peaks measured (resident memory beyond a run that writes only its last picture) at
    // 553 x 553, 1920 x 1080 and 3840 x 2160 on 2 and 8 threads grow with the picture and
    // the codec's threads (docs/benchmarks.md): H.264 about 25 pictures' worth of 4 bytes
    // a pixel and 2 more a thread (its look-ahead, B-frames and frame threads), VP9 about
    // 30 and 2, FFV1 about 60 on its one thread (its coders' buffers); counted a little
    // above, with a
    // fixed part for the module's libraries and the codecs' tables.
    constexpr uint64_t kFixed = uint64_t{64} << 20;
    uint64_t pictures = 0;
    uint64_t perThread = 0;
    switch (kind) {
    case VideoKind::H264:
        pictures = 28;
        perThread = 2;
        break;
    case VideoKind::Vp9:
        pictures = 32;
        perThread = 2;
        break;
    case VideoKind::Ffv1:   // on one thread of its own (video_module.cpp)
        pictures = 64;
        break;
    }
    const Size stored = StoredSize(kind, std::max(width, 0), std::max(height, 0));
    const uint64_t picture = static_cast<uint64_t>(stored.width) * static_cast<uint64_t>(stored.height) * 4;
    return kFixed + (pictures + perThread * static_cast<uint64_t>(std::max(threads, 1))) * picture;
}

// The file writer as the module's sink, keeping the reason a write failed.
class VideoFile::Sink final : public VideoSink {
public:
    bool Write(const uint8_t* data, int size) override
    {
        problem = file.Write({reinterpret_cast<const char*>(data), static_cast<std::size_t>(size)});
        return problem.empty();
    }
    long long Seek(long long offset, int whence) override { return file.Seek(offset, whence); }
    long long Size() override { return file.Size(); }
    bool Seekable() override { return file.Seekable(); }

    StreamedFile file;
    std::string problem;
};

VideoFile::VideoFile(const std::string& path, VideoKind kind, int width, int height, int frameMilliseconds)
    : path_(path), width_(width), height_(height), sink_(std::make_unique<Sink>())
{
    static const NewVideoEncoder factory = LoadModule();
    if (const std::string problem = sink_->file.Open(path); !problem.empty())
        throw AppError("Cannot write '" + path + "': " + problem);
    const Size stored = StoredSize(kind, width, height);
    const VideoSettings settings{static_cast<int>(kind), width, height, stored.width, stored.height,
                                 frameMilliseconds, WorkerThreadCount()};
    Call([&] { encoder_.reset(factory(*sink_, settings)); });
}

VideoFile::~VideoFile() = default;

void VideoFile::Add(const PixelPicture& picture)
{
    if (picture.width != width_ || picture.height != height_)
        throw AppError("Video: a picture of another size than the video's");
    Call([&] { encoder_->Add(picture.pixels.data()); });
}

void VideoFile::Finish()
{
    Call([&] { encoder_->Finish(); });
    encoder_.reset();
    if (const std::string problem = sink_->file.Finish(); !problem.empty())
        throw AppError("Cannot write '" + path_ + "': " + problem);
}

template <typename Step>
void VideoFile::Call(Step step)
{
    try {
        step();
    } catch (const std::runtime_error& error) {
        // A failed write is the file's, and told as every other.
        if (!sink_->problem.empty())
            throw AppError("Cannot write '" + path_ + "': " + sink_->problem);
        throw AppError(error.what());
    }
}
