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
#include "picture/transposed_surface.h"
#include "picture_files/png_encoding.h"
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

// How long each frame of the animation shows: the Interval as the window reads it, within
// what WebP can store.
int FrameMilliseconds(int32_t milliseconds)
{
    const std::string problem = AnimationIntervalProblem(milliseconds);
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
OutputPaths PathsOf(const RenderJob& job) { return {job.output, job.animation, job.framesDir, job.ticks}; }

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

} // namespace

std::string AnimationIntervalProblem(int32_t milliseconds)
{
    if (milliseconds >= 1 && milliseconds <= WebpAnimation::kLongestFrame)
        return {};
    return "Interval must be from 1 to " + std::to_string(WebpAnimation::kLongestFrame) + " ms for an animation, not " +
           std::to_string(milliseconds);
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
    for (const std::string& name : {job.output, job.animation}) {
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
    const bool countsFrames = !job.framesDir.empty() || !job.animation.empty();
    ProgressBar bar(err, isatty(fileno(err)) != 0, countsFrames ? "frames" : "ticks");
    try {
        const PixelPicture picture =
            RunRenderJob(job, [&bar](uint64_t done, uint64_t total) { bar.Update(done, total); });
        bar.Finish();
        if (!job.output.empty())
            WriteOutput(job.output, EncodeRgbPng(picture));
    } catch (...) {
        bar.Finish();
        std::fprintf(err, "%s: %s\n", program.c_str(), DisplayMessage(ErrorMessage(std::current_exception())).c_str());
        return 1;
    }
    return 0;
}
