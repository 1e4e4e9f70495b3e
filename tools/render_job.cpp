#include "tools/render_job.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "picture/dance_session.h"
#include "picture/pixel_surface.h"
#include "picture/transposed_surface.h"
#include "picture_files/png_encoding.h"
#include "picture_files/webp_animation.h"
#include "platform/about_texts.h"
#include "platform/error_message.h"
#include "platform/errors.h"
#include "platform/file_writer.h"
#include "platform/worker_threads.h"
#include "simulation/random_source.h"
#include "tools/frame_files.h"
#include "tools/frame_pipeline.h"
#include "tools/progress_bar.h"
#include "tools/render_command_line.h"
#include "tools/run_memory.h"

namespace {

constexpr std::string_view kStandardOutput = "-";

// Whether `name` is a file to write: neither left out nor standard output.
bool NamesAFile(const std::string& name) { return !name.empty() && name != kStandardOutput; }

// Writes a whole file, or the bytes to standard output for "-".
void WriteOutput(const std::string& name, std::span<const char> bytes)
{
    if (name == kStandardOutput) {
        const std::string problem = WriteToDescriptor(STDOUT_FILENO, bytes);
        if (!problem.empty())
            throw AppError("Cannot write to standard output: " + problem);
        return;
    }
    const std::string problem = WriteWholeFile(name, bytes);
    if (!problem.empty())
        throw AppError("Cannot write '" + name + "': " + problem);
}

// How long each frame of the animation shows: the Interval as the window reads it, within
// what WebP can store.
int FrameMilliseconds(int32_t milliseconds)
{
    const std::string problem = AnimationIntervalProblem(milliseconds);
    if (!problem.empty())
        throw ParameterError(problem);
    return milliseconds;
}

// The usage or the version, written whole (status 0) or its failed write told (status 1).
int Answered(const std::string& program, std::FILE* out, std::FILE* err)
{
    if (std::fflush(out) == 0 && !std::ferror(out))
        return 0;
    std::fprintf(err, "%s: Cannot write to standard output: %s.\n", program.c_str(), std::strerror(errno));
    return 1;
}

// Refuses the arguments: what is wrong, the usage line, and where to learn more. Returns
// the exit status.
int Unusable(const std::string& program, const std::string& problem, std::FILE* err)
{
    std::fprintf(err, "%s: %s\n%s\n%s", program.c_str(), problem.c_str(), RenderUsage().c_str(),
                 TryHelpText(program).c_str());
    return 2;
}

// The name of frame `index` alone, without its folder.
std::string FrameName(uint64_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05llu.png", static_cast<unsigned long long>(index));
    return name;
}

// The index of a frame's name as this program writes it ("frame-007.png" is somebody
// else's), or nullopt.
std::optional<uint64_t> FrameIndex(const std::string& name)
{
    constexpr std::size_t kPrefix = 6;   // "frame-"
    constexpr std::size_t kSuffix = 4;   // ".png"
    if (name.size() <= kPrefix + kSuffix || name.compare(0, kPrefix, "frame-") != 0 ||
        name.compare(name.size() - kSuffix, kSuffix, ".png") != 0)
        return std::nullopt;
    uint64_t index = 0;
    for (std::size_t at = kPrefix; at < name.size() - kSuffix; ++at) {
        const char c = name[at];
        if (c < '0' || c > '9' || index > (UINT64_MAX - static_cast<uint64_t>(c - '0')) / 10)
            return std::nullopt;
        index = index * 10 + static_cast<uint64_t>(c - '0');
    }
    if (FrameName(index) != name)
        return std::nullopt;
    return index;
}

// Calls `visit` with the index of every entry of the frames' folder named as a frame, in
// the folder's order; none where there is no such folder yet.
void VisitFrameNames(const std::string& framesDir, const std::function<void(uint64_t)>& visit)
{
    if (framesDir.empty())
        return;
    DIR* folder = opendir(framesDir.c_str());
    if (folder == nullptr)
        return;
    while (const dirent* entry = readdir(folder)) {
        if (const std::optional<uint64_t> index = FrameIndex(entry->d_name))
            visit(*index);
    }
    closedir(folder);
}

// Whether writing `path` in place would write to a terminal: a character device, or a
// link to one (/dev/stdout, /dev/tty), that is a terminal. Only such a device is opened
// here: a FIFO's open would wait for its reader.
bool IsTerminal(const std::string& path)
{
    if (!NamesAFile(path))
        return false;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode))
        return false;
    const int descriptor = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;   // the write will say why it cannot
    const bool terminal = isatty(descriptor) != 0;
    close(descriptor);
    return terminal;
}

// PNG or WebP bytes bound for a terminal, which they would only garble: standard output
// while it is one, or a named OUTPUT, animation or frame of this run that is one.
bool WritesToTerminal(const RenderJob& job)
{
    if ((job.output == kStandardOutput || job.animation == kStandardOutput) && isatty(STDOUT_FILENO) != 0)
        return true;
    bool frameIsTerminal = false;
    VisitFrameNames(job.framesDir, [&](uint64_t index) {
        frameIsTerminal = frameIsTerminal || (index <= job.ticks && IsTerminal(FramePath(job.framesDir, index)));
    });
    return frameIsTerminal || IsTerminal(job.output) || IsTerminal(job.animation);
}

// As the system's own lookup gives up on a loop of links.
constexpr int kMostLinksFollowed = 40;

// Where a name leads, as an absolute path: its links and folders resolved as far as they
// exist, the rest as written (folders not there yet are made as written). The name as
// written where it cannot be looked up.
std::filesystem::path Resolved(const std::string& name)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::absolute(name, error);
    // A link to a file not made yet leads where that file will be made.
    for (int hops = 0; !error && hops < kMostLinksFollowed; ++hops) {
        std::error_code unknown;   // a name that is not there yet is no link
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(resolved, unknown)))
            break;
        const std::filesystem::path target = std::filesystem::read_symlink(resolved, error);
        resolved = target.is_absolute() ? target : resolved.parent_path() / target;
    }
    if (!error)
        resolved = std::filesystem::weakly_canonical(resolved, error);
    if (error)
        resolved = std::filesystem::path(name).lexically_normal();
    return resolved.has_filename() ? resolved : resolved.parent_path();
}

// Whether the file `name` is one of the frames the run writes, which it would replace
// (or be replaced by): a frame's name within the run's count, in the frames' folder, or
// where such a name already there leads (a link to OUTPUT among the frames).
bool IsOneOfTheFrames(const RenderJob& job, const std::string& name)
{
    if (job.framesDir.empty() || !NamesAFile(name))
        return false;
    const std::filesystem::path file = Resolved(name);
    const std::optional<uint64_t> index = FrameIndex(file.filename().string());
    if (index && *index <= job.ticks && file.parent_path() == Resolved(job.framesDir))
        return true;
    bool ledTo = false;
    VisitFrameNames(job.framesDir, [&](uint64_t frame) {
        ledTo = ledTo || (frame <= job.ticks && Resolved(FramePath(job.framesDir, frame)) == file);
    });
    return ledTo;
}

// Whether OUTPUT and the animation lead to one file, which the one written last would
// replace. A device or a FIFO both may share (/dev/null).
bool OutputIsTheAnimation(const RenderJob& job)
{
    if (!NamesAFile(job.output) || !NamesAFile(job.animation))
        return false;
    const std::filesystem::path file = Resolved(job.output);
    if (file != Resolved(job.animation))
        return false;
    struct stat status {};
    return stat(file.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

// The file standard output is where it is a regular one (a shell's `> file`); none for a
// pipe, a device or a terminal, which nothing here replaces.
std::optional<struct stat> StandardOutputFile()
{
    struct stat status {};
    if (fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return status;
}

// Whether the file `name` leads to, after any links, is `file`.
bool LeadsTo(const std::string& name, const struct stat& file)
{
    struct stat status {};
    return NamesAFile(name) && stat(name.c_str(), &status) == 0 && status.st_dev == file.st_dev &&
           status.st_ino == file.st_ino;
}

// Whether `file` is one of the frames the run writes: a frame's name within the run's
// count that is already there (as the shell makes a file it redirects to) and leads to it.
bool IsAFrameThere(const RenderJob& job, const struct stat& file)
{
    bool frame = false;
    VisitFrameNames(job.framesDir, [&](uint64_t index) {
        frame = frame || (index <= job.ticks && LeadsTo(FramePath(job.framesDir, index), file));
    });
    return frame;
}

// Why what goes to standard output cannot: it is a file the run replaces by name (a frame,
// or the named OUTPUT or animation), so that it would end in a file no name leads to, or
// replace the other. Empty when it can.
std::string StandardOutputClash(const RenderJob& job)
{
    const bool outputThere = job.output == kStandardOutput;
    if (!outputThere && job.animation != kStandardOutput)
        return {};
    const std::optional<struct stat> file = StandardOutputFile();
    if (!file)
        return {};
    if (IsAFrameThere(job, *file))
        return std::string("Standard output is one of the frames: ") + (outputThere ? "OUTPUT.png" : "--animation") +
               " must be another file.";
    if (outputThere && LeadsTo(job.animation, *file))
        return "Standard output is the animation's file too: OUTPUT.png and --animation must be two files.";
    if (!outputThere && LeadsTo(job.output, *file))
        return "'" + job.output + "' is the animation's file too: OUTPUT.png and --animation must be two files.";
    return {};
}

// Why OUTPUT or the animation cannot be written where the run's frames or each other go;
// empty when they can.
std::string TargetsClash(const RenderJob& job)
{
    if (IsOneOfTheFrames(job, job.output))
        return "'" + job.output + "' is one of the frames: OUTPUT.png must be another file.";
    if (IsOneOfTheFrames(job, job.animation))
        return "'" + job.animation + "' is one of the frames: --animation must be another file.";
    if (OutputIsTheAnimation(job))
        return "'" + job.output + "' is the animation's file too: OUTPUT.png and --animation must be two files.";
    return StandardOutputClash(job);
}

// Whether the folder `name` lies in is missing and one the run makes, as it makes the
// frames' folder and those above it that are missing.
bool InFoldersTheRunMakes(const RenderJob& job, const std::string& name)
{
    if (job.framesDir.empty())
        return false;
    const std::filesystem::path folder = Resolved(name).parent_path();
    struct stat status {};
    if (stat(folder.c_str(), &status) == 0)
        return false;
    const std::filesystem::path frames = Resolved(job.framesDir);
    return std::mismatch(folder.begin(), folder.end(), frames.begin(), frames.end()).first == folder.end();
}

// Frames of an earlier, longer run beyond this run's last would pass for part of it: they
// are pointed out, and left as they are.
void WarnOfLaterFrames(const std::string& program, const RenderJob& job, std::FILE* err)
{
    uint64_t count = 0;
    uint64_t first = UINT64_MAX;
    uint64_t last = 0;
    VisitFrameNames(job.framesDir, [&](uint64_t index) {
        if (index <= job.ticks)
            return;
        // Files only, or links to them.
        struct stat status {};
        if (stat(FramePath(job.framesDir, index).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            return;
        ++count;
        first = std::min(first, index);
        last = std::max(last, index);
    });
    if (count == 0)
        return;
    const std::string found = count == 1 ? FrameName(first)
                                         : std::to_string(count) + " frames, " + FrameName(first) + " to " + FrameName(last);
    std::fprintf(err, "%s: warning: '%s' holds frames beyond this run's last (%s), left by an earlier run: %s; "
                      "they stay as they are.\n",
                 program.c_str(), job.framesDir.c_str(), FrameName(job.ticks).c_str(), found.c_str());
}

} // namespace

std::string AnimationIntervalProblem(int32_t milliseconds)
{
    if (milliseconds >= 1 && milliseconds <= WebpAnimation::kLongestFrame)
        return {};
    return "Interval must be from 1 to " + std::to_string(WebpAnimation::kLongestFrame) + " ms for an animation, not " +
           std::to_string(milliseconds);
}

std::string FramePath(const std::string& folder, uint64_t index)
{
    std::string path = folder;
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + FrameName(index);
}

PixelPicture RunRenderJob(const RenderJob& job, const RenderProgress& progress)
{
    // The run's one sequence, started as the program starts it, or from the job's seed.
    RandomSource random = job.seed ? RandomSource::Seeded(*job.seed) : RandomSource();
    PixelSurface picture(job.width, job.height);   // outlives the session's dance, which refers to it
    TransposedSurface surface(picture);
    DanceSession session(random, surface, WorkerThreadCount());
    const bool framesWanted = !job.framesDir.empty();
    const bool onePicture = !framesWanted && job.animation.empty();
    // The memory budget, read once for the run (its cgroup files take a good part of a
    // millisecond): the encoding threads, which only frames need, are fitted to it, and
    // the dance beside them is refused by it.
    const uint64_t budget = DanceMemoryBudget();
    const int workers = onePicture ? 1 : FrameWorkers(job, picture.Width(), picture.Height(), budget);
    try {
        session.Lines({job.fields, job.interval, false}, job.options,
                      {RunBytes(job, picture.Width(), picture.Height(), workers), budget});
    } catch (const ParameterError&) {
        // Refused for memory: named for the run's frames where they are what does not fit.
        if (const std::string problem = RunMemoryProblem(job, picture.Width(), picture.Height(), budget);
            !problem.empty())
            throw ParameterError(problem);
        throw;
    }
    const auto interval = static_cast<int32_t>(session.Timer().interval);

    if (onePicture) {
        // Only the last picture is written.
        session.TicksPaintingLast(job.options, job.ticks, [&](uint64_t done) {
            if (progress)
                progress(done, job.ticks);
        });
        return picture.TakePicture();
    }

    std::optional<FrameFiles> frames;
    if (framesWanted)
        frames.emplace(job.framesDir);
    std::optional<WebpAnimation> animation;
    if (!job.animation.empty())
        animation.emplace(picture.Width(), picture.Height(), FrameMilliseconds(interval),
                          AnimationRoom(job, picture.Width(), picture.Height(), workers, *session.Dance(), budget));
    const uint64_t frameCount = job.ticks + 1;
    FramePipeline pipeline(
        workers, animation ? PreviousFrame::Handed : PreviousFrame::Dropped,
        [framesWanted, &animation](Frame& frame) {
            if (framesWanted)
                frame.encoded = EncodeFramePng(*frame.picture);
            if (animation)
                frame.animated = EncodeWebpFrame(*frame.picture, frame.previous.get());
        },
        [&frames, &animation](Frame& frame) {
            if (frames)
                frames->Write(frame.index, frame.encoded);
            if (animation)
                animation->Add(frame.animated);
        },
        [&progress, frameCount](uint64_t delivered) {
            if (progress)
                progress(delivered, frameCount);
        });

    try {
        pipeline.Push(picture.Picture());
        for (uint64_t done = 0; done < job.ticks; ++done) {
            session.Tick(job.options);
            pipeline.Push(picture.Picture());
        }
    } catch (...) {
        // The frames painted before the failure are written first, and fail first.
        pipeline.Finish();
        throw;
    }
    pipeline.Finish();
    if (frames)
        frames->Finish();
    if (animation)
        WriteOutput(job.animation, animation->Finish());
    return picture.TakePicture();
}

int RenderToolMain(const ParsedArguments& parsed, std::FILE* out, std::FILE* err)
{
    const std::string program = RenderProgram();
    switch (parsed.outcome) {
    case ParsedArguments::Outcome::Help:
        std::fputs(RenderHelpText().c_str(), out);
        return Answered(program, out, err);
    case ParsedArguments::Outcome::Version:
        std::fputs(RenderVersion().c_str(), out);
        return Answered(program, out, err);
    case ParsedArguments::Outcome::Unusable:
        return Unusable(program, parsed.problem, err);
    case ParsedArguments::Outcome::Run:
        break;
    }

    const RenderJob& job = parsed.job;
    if (WritesToTerminal(job))
        return Unusable(program, "Refusing to write binary data to a terminal; redirect standard output or name a file.",
                        err);
    if (const std::string clash = TargetsClash(job); !clash.empty())
        return Unusable(program, clash, err);
    // A run may take long: OUTPUT or an animation that cannot be written is told first.
    for (const std::string& name : {job.output, job.animation}) {
        if (!NamesAFile(name) || InFoldersTheRunMakes(job, name))
            continue;
        if (const std::string problem = WritingProblem(name); !problem.empty()) {
            std::fprintf(err, "%s: Cannot write '%s': %s\n", program.c_str(), name.c_str(),
                         DisplayMessage(problem).c_str());
            return 1;
        }
    }
    if (const std::string problem = WorkerThreadSettingProblem(); !problem.empty())
        std::fprintf(err, "%s: warning: %s\n", program.c_str(), DisplayMessage(problem).c_str());
    WarnOfLaterFrames(program, job, err);
    const bool countsFrames = !job.framesDir.empty() || !job.animation.empty();
    ProgressBar bar(err, isatty(fileno(err)) != 0, countsFrames ? "frames" : "ticks");
    try {
        const PixelPicture picture =
            RunRenderJob(job, [&bar](uint64_t done, uint64_t total) { bar.Update(done, total); });
        bar.Finish();
        if (!job.output.empty())
            WriteOutput(job.output, EncodeRgbPng(picture, WorkerThreadCount()));
    } catch (...) {
        bar.Finish();
        std::fprintf(err, "%s: %s\n", program.c_str(), DisplayMessage(ErrorMessage(std::current_exception())).c_str());
        return 1;
    }
    return 0;
}
