#include "tools/render_job.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "picture/dance_session.h"
#include "picture/pixel_surface.h"
#include "picture/render.h"
#include "picture/transposed_surface.h"
#include "picture/unpainted_surface.h"
#include "picture_files/gif_animation.h"
#include "picture_files/png_encoding.h"
#include "picture_files/video_file.h"
#include "picture_files/webp_animation.h"
#include "platform/about_texts.h"
#include "platform/error_message.h"
#include "platform/errors.h"
#include "platform/file_writer.h"
#include "platform/output_paths.h"
#include "platform/worker_threads.h"
#include "simulation/random_source.h"
#include "tools/frame_files.h"
#include "tools/frame_pipeline.h"
#include "tools/progress_bar.h"
#include "tools/render_command_line.h"
#include "tools/run_memory.h"

namespace {

constexpr std::string_view kStandardOutput = kStandardOutputName;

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

// How long each frame of the animation and the video shows: the Interval as the window
// reads it, within what they can store.
int FrameMilliseconds(const RenderJob& job, int32_t milliseconds)
{
    const std::string problem = FrameIntervalProblem(job, milliseconds);
    if (!problem.empty())
        throw ParameterError(problem);
    return milliseconds;
}

// Refuses the arguments: what is wrong, the usage line, and where to learn more. Returns
// the exit status.
int Unusable(const std::string& program, const std::string& problem, std::FILE* err)
{
    std::fprintf(err, "%s: %s\n%s\n%s", program.c_str(), problem.c_str(), RenderUsage().c_str(),
                 TryHelpText(program).c_str());
    return 2;
}

// Where the job's files go.
OutputPaths PathsOf(const RenderJob& job) { return {job.output, job.animation, job.framesDir, job.ticks, job.video}; }

// Frames of an earlier, longer run beyond this run's last would pass for part of it: they
// are pointed out, and left as they are.
void WarnOfLaterFrames(const std::string& program, const RenderJob& job, std::FILE* err)
{
    const LaterFrames later = FindLaterFrames(PathsOf(job));
    if (later.count == 0)
        return;
    const std::string found = later.count == 1 ? FrameName(later.first)
                                               : std::to_string(later.count) + " frames, " + FrameName(later.first) +
                                                     " to " + FrameName(later.last);
    std::fprintf(err, "%s: warning: '%s' holds frames beyond this run's last (%s), left by an earlier run: %s; "
                      "they stay as they are.\n",
                 program.c_str(), job.framesDir.c_str(), FrameName(job.ticks).c_str(), found.c_str());
}

// Whether the job writes only its last picture.
bool OnePicture(const RenderJob& job) { return job.framesDir.empty() && job.animation.empty() && job.video.empty(); }

// The job's Lines press, its dance fitted within `budget` beside the run `room` tells.
void PressLines(DanceSession& session, const RenderJob& job, const RunRoom& room, uint64_t budget)
{
    try {
        session.Lines({job.fields, job.interval, false}, job.options, room);
    } catch (const ParameterError&) {
        // Refused for memory: named for the run's frames where they are what does not fit.
        if (const std::string problem = RunMemoryProblem(job, job.width, job.height, budget); !problem.empty())
            throw ParameterError(problem);
        throw;
    }
}

// The job's ticks after Lines, of which only the last paints.
void TicksToLast(DanceSession& session, const RenderJob& job, const RenderProgress& progress)
{
    session.TicksPaintingLast(job.options, job.ticks, [&](uint64_t done) {
        if (progress)
            progress(done, job.ticks);
    });
}

} // namespace

bool AnimatesGif(const RenderJob& job)
{
    const std::size_t dot = job.animation.rfind('.');
    if (dot == std::string::npos || job.animation.size() - dot != 4 || job.animation.find('/', dot) != std::string::npos)
        return false;
    std::string suffix = job.animation.substr(dot + 1);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](char c) { return static_cast<char>(c | 0x20); });
    return suffix == "gif";
}

std::string FrameIntervalProblem(const RenderJob& job, int32_t milliseconds)
{
    const auto outside = [milliseconds](int shortest, int longest, const char* what) {
        if (milliseconds >= shortest && milliseconds <= longest)
            return std::string();
        return "Interval must be from " + std::to_string(shortest) + " to " + std::to_string(longest) + " ms for " +
               what + ", not " + std::to_string(milliseconds);
    };
    std::string problem;
    if (AnimatesGif(job))
        problem = outside(GifAnimation::kShortestFrame, GifAnimation::kLongestFrame, "a GIF animation");
    else if (!job.animation.empty())
        problem = outside(1, WebpAnimation::kLongestFrame, "an animation");
    if (problem.empty() && !job.video.empty())
        problem = outside(1, WebpAnimation::kLongestFrame, "a video");
    return problem;
}

PixelPicture RunRenderJob(const RenderJob& job, const RenderProgress& progress)
{
    // The run's one sequence, started as the program starts it, or from the job's seed.
    RandomSource random = job.seed ? RandomSource::Seeded(*job.seed) : RandomSource();
    PixelSurface picture(job.width, job.height);   // outlives the session's dance, which refers to it
    TransposedSurface surface(picture);
    DanceSession session(random, surface, WorkerThreadCount());
    const bool framesWanted = !job.framesDir.empty();
    const bool onePicture = OnePicture(job);
    // The memory budget, read once for the run (its cgroup files take a good part of a
    // millisecond): the encoding threads, which only frames need, are fitted to it, and
    // the dance beside them is refused by it.
    const uint64_t budget = DanceMemoryBudget();
    const int workers = onePicture ? 1 : FrameWorkers(job, picture.Width(), picture.Height(), budget);
    PressLines(session, job, {RunBytes(job, job.width, job.height, workers), budget}, budget);
    const auto interval = static_cast<int32_t>(session.Timer().interval);

    if (onePicture) {
        // Only the last picture is written.
        TicksToLast(session, job, progress);
        return picture.TakePicture();
    }

    std::optional<FrameFiles> frames;
    if (framesWanted)
        frames.emplace(job.framesDir);
    const bool gifWanted = AnimatesGif(job);
    const bool webpWanted = !job.animation.empty() && !gifWanted;
    const int frameMilliseconds = job.animation.empty() && job.video.empty() ? 0 : FrameMilliseconds(job, interval);
    std::optional<WebpAnimation> animation;
    if (webpWanted)
        animation.emplace(picture.Width(), picture.Height(), frameMilliseconds,
                          AnimationRoom(job, picture.Width(), picture.Height(), workers, *session.Dance(), budget));
    // A GIF and a video are written to their temporaries as the frames come, from before
    // the first: where they go into the folders the frames' folder makes, those come first.
    if ((gifWanted && InFoldersTheRunMakes(PathsOf(job), job.animation)) ||
        (!job.video.empty() && InFoldersTheRunMakes(PathsOf(job), job.video))) {
        if (const std::string problem = MakeFolders(job.framesDir); !problem.empty())
            throw AppError("Cannot make the folder '" + job.framesDir + "': " + problem);
    }
    std::optional<GifAnimation> gif;
    if (gifWanted)
        gif.emplace(job.animation, picture.Width(), picture.Height(), frameMilliseconds);
    std::optional<VideoFile> video;
    if (!job.video.empty())
        video.emplace(job.video, *VideoKindOf(job.video), picture.Width(), picture.Height(), frameMilliseconds);
    const uint64_t frameCount = job.ticks + 1;
    FramePipeline pipeline(
        workers, animation ? PreviousFrame::Handed : PreviousFrame::Dropped,
        [framesWanted, webpWanted, gifWanted](Frame& frame) {
            if (framesWanted)
                frame.encoded = EncodeFramePng(*frame.picture);
            if (webpWanted)
                frame.animated = EncodeWebpFrame(*frame.picture, frame.previous.get());
            if (gifWanted)
                frame.gif = IndexGifFrame(*frame.picture);
        },
        [&frames, &animation, &gif, &video](Frame& frame) {
            if (frames)
                frames->Write(frame.index, frame.encoded);
            if (animation)
                animation->Add(frame.animated);
            if (gif)
                gif->Add(frame.gif);
            if (video)
                video->Add(*frame.picture);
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
    if (gif)
        gif->Finish();
    if (video)
        video->Finish();
    return picture.TakePicture();
}

std::vector<char> RunRenderJobPng(const RenderJob& job, const RenderProgress& progress, int threads)
{
    if (!OnePicture(job))
        return EncodeRgbPng(RunRenderJob(job, progress), threads);
    // The dance runs on a surface of the picture's size with no pixels, and its last
    // picture is painted band by band as the encoder deflates it: a 4K picture's 33 MB
    // are never touched.
    RandomSource random = job.seed ? RandomSource::Seeded(*job.seed) : RandomSource();
    UnpaintedSurface picture(job.width, job.height);
    TransposedSurface surface(picture);
    DanceSession session(random, surface, WorkerThreadCount());
    const uint64_t budget = DanceMemoryBudget();
    PressLines(session, job, OnePictureRoom(job.width, job.height, threads, budget), budget);
    TicksToLast(session, job, progress);
    const cWormDance& dance = *session.Dance();
    return EncodePaintedRgbPng(job.width, job.height, [&]() -> RowPainter {
        auto rows = std::make_shared<PictureRows>(dance, job.options, kWindowGround, job.width);
        return [rows, width = job.width](int first, int count, uint32_t* pixels) {
            rows->Paint(first, {pixels, width, count, width, 0});
        };
    }, threads);
}

int RenderToolMain(const ParsedArguments& parsed, std::FILE* out, std::FILE* err)
{
    const std::string program = RenderProgram();
    switch (parsed.outcome) {
    case ParsedArguments::Outcome::Help:
        std::fputs(RenderHelpText().c_str(), out);
        return AnswerWritten(program, out, err);
    case ParsedArguments::Outcome::Version:
        std::fputs(RenderVersion().c_str(), out);
        return AnswerWritten(program, out, err);
    case ParsedArguments::Outcome::Unusable:
        return Unusable(program, parsed.problem, err);
    case ParsedArguments::Outcome::Run:
        break;
    }

    const RenderJob& job = parsed.job;
    const OutputPaths paths = PathsOf(job);
    if (WritesToTerminal(paths))
        return Unusable(program, "Refusing to write binary data to a terminal; redirect standard output or name a file.",
                        err);
    if (const std::string clash = OutputPathsClash(paths); !clash.empty())
        return Unusable(program, clash, err);
    // A run may take long: OUTPUT or an animation that cannot be written is told first.
    for (const std::string& name : {job.output, job.animation, job.video}) {
        if (!NamesAFile(name) || InFoldersTheRunMakes(paths, name))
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
    const bool countsFrames = !job.framesDir.empty() || !job.animation.empty() || !job.video.empty();
    ProgressBar bar(err, isatty(fileno(err)) != 0, countsFrames ? "frames" : "ticks");
    try {
        const auto update = [&bar](uint64_t done, uint64_t total) { bar.Update(done, total); };
        if (job.output.empty()) {
            RunRenderJob(job, update);
            bar.Finish();
        } else {
            const std::vector<char> png = RunRenderJobPng(job, update, WorkerThreadCount());
            bar.Finish();
            WriteOutput(job.output, png);
        }
    } catch (...) {
        bar.Finish();
        std::fprintf(err, "%s: %s\n", program.c_str(), DisplayMessage(ErrorMessage(std::current_exception())).c_str());
        return 1;
    }
    return 0;
}
