#include "tools/render_job.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "picture/covering_surface.h"
#include "picture/dance_session.h"
#include "picture/pixel_surface.h"
#include "picture_qt/png_encoding.h"
#include "picture_qt/webp_animation.h"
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

const QString kStandardOutput = QStringLiteral("-");

std::string Text(const QString& s) { return s.toStdString(); }

// Writes a whole file, or the bytes to standard output for "-".
void WriteOutput(const QString& name, const QByteArray& bytes)
{
    if (name == kStandardOutput) {
        const std::string problem = WriteToDescriptor(STDOUT_FILENO, bytes);
        if (!problem.empty())
            throw AppError("Cannot write to standard output: " + problem);
        return;
    }
    const std::string problem = WriteWholeFile(QFile::encodeName(name).toStdString(), bytes);
    if (!problem.empty())
        throw AppError(Text(QStringLiteral("Cannot write '%1': ").arg(name)) + problem);
}

// How long each frame of the animation shows: the Interval as the window reads it, within
// what WebP can store.
int FrameMilliseconds(int32_t milliseconds)
{
    const QString problem = AnimationIntervalProblem(milliseconds);
    if (!problem.isEmpty())
        throw ParameterError(Text(problem));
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

// Refuses the arguments: what is wrong, then the usage line. Returns the exit status.
int Unusable(const std::string& program, const QString& problem, std::FILE* err)
{
    std::fprintf(err, "%s: %s\n%s\n", program.c_str(), Text(problem).c_str(), Text(RenderUsage()).c_str());
    return 2;
}

// PNG or WebP bytes bound for standard output while it is a terminal, which they would
// only garble.
bool WritesToTerminal(const RenderJob& job)
{
    return (job.output == kStandardOutput || job.animation == kStandardOutput) && isatty(STDOUT_FILENO) != 0;
}

// Frames of an earlier, longer run beyond this run's last would pass for part of it: they
// are pointed out, and left as they are.
void WarnOfLaterFrames(const std::string& program, const RenderJob& job, std::FILE* err)
{
    if (job.framesDir.isEmpty())
        return;
    uint64_t count = 0;
    uint64_t first = UINT64_MAX;
    uint64_t last = 0;
    for (const QString& name : QDir(job.framesDir).entryList({QStringLiteral("frame-*.png")}, QDir::Files)) {
        bool isNumber = false;
        const uint64_t index = QStringView(name).mid(6, name.size() - 10).toULongLong(&isNumber);
        // Only names this program writes: "frame-007.png" is somebody else's.
        if (!isNumber || index <= job.ticks || QFileInfo(FramePath(job.framesDir, index)).fileName() != name)
            continue;
        ++count;
        first = std::min(first, index);
        last = std::max(last, index);
    }
    if (count == 0)
        return;
    const auto frameName = [&job](uint64_t index) { return QFileInfo(FramePath(job.framesDir, index)).fileName(); };
    const QString found = count == 1 ? frameName(first)
                                     : QStringLiteral("%1 frames, %2 to %3").arg(count).arg(frameName(first), frameName(last));
    std::fprintf(err, "%s: warning: '%s' holds frames beyond this run's last (%s), left by an earlier run: %s; "
                      "they stay as they are.\n",
                 program.c_str(), Text(job.framesDir).c_str(), Text(frameName(job.ticks)).c_str(), Text(found).c_str());
}

} // namespace

QString AnimationIntervalProblem(int32_t milliseconds)
{
    if (milliseconds >= 1 && milliseconds <= WebpAnimation::kLongestFrame)
        return {};
    return QStringLiteral("Interval must be from 1 to %1 ms for an animation, not %2")
        .arg(WebpAnimation::kLongestFrame)
        .arg(milliseconds);
}

QString FramePath(const QString& folder, uint64_t index)
{
    return QDir(folder).filePath(QStringLiteral("frame-%1.png").arg(index, 5, 10, QLatin1Char('0')));
}

PixelPicture RunRenderJob(const RenderJob& job, const RenderProgress& progress)
{
    // The run's one sequence, started as the program starts it, or from the job's seed.
    RandomSource random = job.seed ? RandomSource::Seeded(*job.seed) : RandomSource();
    PixelSurface picture(job.width, job.height);   // outlives the session's dance, which refers to it
    CoveringSurface surface(picture);
    DanceSession session(random, surface);
    const int workers = FrameWorkers(job, picture.Width(), picture.Height(), DanceMemoryBudget());
    session.Lines({job.fields, job.interval, false}, job.options,
                  RunBytes(job, picture.Width(), picture.Height(), workers));
    const auto interval = static_cast<int32_t>(session.Timer().interval);

    const bool framesWanted = !job.framesDir.isEmpty();
    if (!framesWanted && job.animation.isEmpty()) {
        // Only the last picture is written, so only the last tick paints.
        for (uint64_t done = 0; done < job.ticks;) {
            session.Tick(job.options, done + 1 == job.ticks ? Repaint::Yes : Repaint::No);
            ++done;
            if (progress)
                progress(done, job.ticks);
        }
        return picture.Picture();
    }

    std::optional<FrameFiles> frames;
    if (framesWanted)
        frames.emplace(job.framesDir);
    std::optional<WebpAnimation> animation;
    if (!job.animation.isEmpty())
        animation.emplace(picture.Width(), picture.Height(), FrameMilliseconds(interval));
    const uint64_t frameCount = job.ticks + 1;
    FramePipeline pipeline(
        workers,
        [framesWanted, &animation](Frame& frame) {
            if (framesWanted)
                frame.encoded = EncodeRgbPng(*frame.picture);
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
    return picture.Picture();
}

int RenderToolMain(const QStringList& arguments, std::FILE* out, std::FILE* err)
{
    const ParsedArguments parsed = ParseRenderArguments(arguments);
    const std::string program = Text(RenderProgram());
    switch (parsed.outcome) {
    case ParsedArguments::Outcome::Help:
        std::fputs(Text(RenderHelpText()).c_str(), out);
        return Answered(program, out, err);
    case ParsedArguments::Outcome::Version:
        std::fprintf(out, "%s\n", Text(RenderVersion()).c_str());
        return Answered(program, out, err);
    case ParsedArguments::Outcome::Unusable:
        return Unusable(program, parsed.problem, err);
    case ParsedArguments::Outcome::Run:
        break;
    }

    const RenderJob& job = parsed.job;
    if (WritesToTerminal(job))
        return Unusable(program, QStringLiteral("Refusing to write binary data to a terminal; redirect standard "
                                                "output or name a file."),
                        err);
    WarnOfLaterFrames(program, job, err);
    const bool countsFrames = !job.framesDir.isEmpty() || !job.animation.isEmpty();
    ProgressBar bar(err, isatty(fileno(err)) != 0, countsFrames ? "frames" : "ticks");
    try {
        const PixelPicture picture =
            RunRenderJob(job, [&bar](uint64_t done, uint64_t total) { bar.Update(done, total); });
        bar.Finish();
        if (!job.output.isEmpty())
            WriteOutput(job.output, EncodeRgbPng(picture));
    } catch (...) {
        bar.Finish();
        std::fprintf(err, "%s: %s\n", program.c_str(), DisplayMessage(ErrorMessage(std::current_exception())).c_str());
        return 1;
    }
    return 0;
}
