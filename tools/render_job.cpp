#include "tools/render_job.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include "picture/covering_surface.h"
#include "picture/dance_run.h"
#include "picture_qt/file_writer.h"
#include "picture_qt/frame_png.h"
#include "picture_qt/image_surface.h"
#include "picture_qt/png_file.h"
#include "picture_qt/webp_animation.h"
#include "platform/convert.h"
#include "platform/error_message.h"
#include "platform/errors.h"
#include "platform/worker_threads.h"
#include "simulation/defaults.h"
#include "simulation/random_source.h"
#include "tools/frame_pipeline.h"
#include "tools/progress_bar.h"

namespace {

const QString kProgram = QStringLiteral("wormdance-render");
const QString kStandardOutput = QStringLiteral("-");

// An option standing for one of the window's fields, with the field's default text.
QCommandLineOption FieldOption(const char* name, const char* field, const char* defaultText, const char* extra = "")
{
    return {QString::fromLatin1(name),
            QStringLiteral("the %1 field%3 (default \"%2\")")
                .arg(QString::fromLatin1(field), QString::fromLatin1(defaultText), QString::fromLatin1(extra)),
            QStringLiteral("TEXT"), QString::fromLatin1(defaultText)};
}

struct Options {
    QCommandLineOption worms = FieldOption("worms", "N worms", kDefaults.nWorms);
    QCommandLineOption pixelSize = FieldOption("pixel-size", "Pixel size", kDefaults.side);
    QCommandLineOption length = FieldOption("length", "Length", kDefaults.maxLength);
    QCommandLineOption lastVal = FieldOption("last-val", "* lastVal", kDefaults.rcRange);
    QCommandLineOption fade = FieldOption("fade", "Fade factor", kDefaults.fadeFactor);
    QCommandLineOption interval = FieldOption("interval", "Interval", kDefaults.interval,
                                              ": milliseconds each frame of an animation shows");
    QCommandLineOption size{QStringLiteral("size"),
                            QStringLiteral("the picture's width and height in pixels, up to %1x%2 (default %3x%3)")
                                .arg(kLargestWidth).arg(kLargestHeight).arg(kDefaults.pictureEdge),
                            QStringLiteral("WxH"),
                            QStringLiteral("%1x%1").arg(kDefaults.pictureEdge)};
    QCommandLineOption seed{QStringLiteral("seed"),
                            QStringLiteral("seed the random source with N, as the program seeds 1 at start "
                                           "(default: the program's own start, seed 1)"),
                            QStringLiteral("N")};
    QCommandLineOption ticks{QStringLiteral("ticks"), QStringLiteral("timer ticks after the Lines press (default 0)"),
                             QStringLiteral("N"), QStringLiteral("0")};
    QCommandLineOption white{QStringLiteral("white"), QStringLiteral("the White check box: grey instead of green")};
    QCommandLineOption boundaries{QStringLiteral("boundaries"),
                                  QStringLiteral("the Boundaries check box: strokes are clamped at the grid's edge, "
                                                 "instead of wrapping round")};
    QCommandLineOption circular{QStringLiteral("circular"),
                                QStringLiteral("the Circular check box: values wrap into 0 .. 1 instead of clamping")};
    QCommandLineOption wormhate{QStringLiteral("wormhate"), QStringLiteral("the Wormhate check box")};
    QCommandLineOption frames{QStringLiteral("frames"),
                              QStringLiteral("also write every painted picture as DIR/frame-00000.png, "
                                             "DIR/frame-00001.png, ... (the folder is made if need be)"),
                              QStringLiteral("DIR")};
    QCommandLineOption animation{QStringLiteral("animation"),
                                 QStringLiteral("also write the whole run, the Lines picture and every tick, as a "
                                                "lossless looping animated WebP; - for standard output"),
                                 QStringLiteral("FILE.webp")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("show this help")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("show the program's version")};

    void AddTo(QCommandLineParser& parser) const
    {
        parser.setApplicationDescription(
            QStringLiteral("Paints a worm dance as the window does after Lines and N timer ticks, from a fresh\n"
                           "start, and writes the picture (%1 x %1 unless --size says otherwise) as OUTPUT.png.")
                .arg(kDefaults.pictureEdge));
        for (const auto* o : {&worms, &pixelSize, &length, &lastVal, &fade, &interval, &ticks, &size, &seed, &white,
                              &boundaries, &circular, &wormhate, &frames, &animation, &help, &version})
            parser.addOption(*o);
        parser.addPositionalArgument(QStringLiteral("OUTPUT.png"),
                                     QStringLiteral("the last picture, as PNG; - for standard output; may be left "
                                                    "out with --frames or --animation"));
    }
};

const char* const kHelpEnd =
    "\n"
    "Text options are read as the window reads its fields (--worms '$10' is 16 worms).\n"
    "A name with another suffix than .png for OUTPUT, or .webp for --animation, is\n"
    "refused; a name without a suffix (a FIFO, /dev/null) is written as it is.\n"
    "A file is replaced only once it is written whole; a FIFO or a device is written\n"
    "in place.\n"
    "\n"
    "Environment:\n"
    "  WORMDANCE_THREADS  threads that encode the frames (default: the cores, at most\n"
    "                     8; 1 encodes them between the ticks)\n";

// A count written as decimal digits alone: no sign, no blanks.
bool ReadCount(const QString& text, uint64_t& count)
{
    if (text.isEmpty())
        return false;
    for (const QChar ch : text) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    count = text.toULongLong(&ok);
    return ok;
}

// A size written WxH: two counts from 1 to the largest picture's, joined by "x".
bool ReadSize(const QString& text, int& width, int& height)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    uint64_t w = 0;
    uint64_t h = 0;
    if (parts.size() != 2 || !ReadCount(parts[0], w) || !ReadCount(parts[1], h))
        return false;
    if (w < 1 || h < 1 || w > kLargestWidth || h > kLargestHeight)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// True when `name` is standard output, has no suffix, or has `suffix` (in any case).
bool NamesKind(const QString& name, const QString& suffix)
{
    if (name == kStandardOutput)
        return true;
    const QString own = QFileInfo(name).suffix();
    return own.isEmpty() || own.compare(suffix, Qt::CaseInsensitive) == 0;
}

std::string Text(const QString& s) { return s.toStdString(); }

// Installs the job's options for as long as it runs.
class InstalledOptions {
public:
    explicit InstalledOptions(LiveOptions& options) : previous_(CurrentOptions()) { InstallOptions(&options); }
    ~InstalledOptions() { InstallOptions(&previous_); }
    InstalledOptions(const InstalledOptions&) = delete;
    InstalledOptions& operator=(const InstalledOptions&) = delete;

private:
    LiveOptions& previous_;
};

// Writes a whole file, or the bytes to standard output for "-".
void WriteOutput(const QString& name, const QByteArray& bytes)
{
    if (name == kStandardOutput) {
        const QString problem = WriteToDescriptor(STDOUT_FILENO, bytes);
        if (!problem.isEmpty())
            throw AppError(Text(QStringLiteral("Cannot write to standard output: %1").arg(problem)));
        return;
    }
    const QString problem = WriteWholeFile(name, bytes);
    if (!problem.isEmpty())
        throw AppError(Text(QStringLiteral("Cannot write '%1': %2").arg(name, problem)));
}

// How long each frame of the animation shows: the Interval as the window reads it, within
// what WebP can store.
int FrameMilliseconds(int32_t milliseconds)
{
    if (milliseconds < 1 || milliseconds > WebpAnimation::kLongestFrame)
        throw ParameterError(Text(QStringLiteral("Interval must be from 1 to %1 ms for an animation, not %2")
                                      .arg(WebpAnimation::kLongestFrame)
                                      .arg(milliseconds)));
    return milliseconds;
}

} // namespace

QString RenderUsage()
{
    return QStringLiteral("Usage: %1 [options] OUTPUT.png").arg(kProgram);
}

QString RenderHelpText()
{
    QCommandLineParser parser;
    Options().AddTo(parser);
    // Qt's first line names the program by the path it was started with.
    QString text = parser.helpText();
    return RenderUsage() + text.mid(text.indexOf(QLatin1Char('\n'))) + QString::fromLatin1(kHelpEnd);
}

QString RenderVersion()
{
    return QStringLiteral("%1 %2").arg(kProgram, QStringLiteral(WORMDANCE_VERSION));
}

ParsedArguments ParseRenderArguments(const QStringList& arguments)
{
    ParsedArguments parsed;
    QCommandLineParser parser;
    const Options o;
    o.AddTo(parser);
    if (!parser.parse(arguments)) {
        parsed.problem = parser.errorText();
        return parsed;
    }
    if (parser.isSet(o.help)) {
        parsed.outcome = ParsedArguments::Outcome::Help;
        return parsed;
    }
    if (parser.isSet(o.version)) {
        parsed.outcome = ParsedArguments::Outcome::Version;
        return parsed;
    }
    RenderJob& job = parsed.job;
    job.framesDir = parser.value(o.frames);
    job.animation = parser.value(o.animation);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        parsed.problem = QStringLiteral("One OUTPUT.png only, not %1 files.").arg(positional.size());
        return parsed;
    }
    if (positional.isEmpty() && job.framesDir.isEmpty() && job.animation.isEmpty()) {
        parsed.problem = QStringLiteral("No OUTPUT.png given.");
        return parsed;
    }
    if (parser.isSet(o.frames) && job.framesDir.isEmpty()) {
        parsed.problem = QStringLiteral("--frames needs a folder.");
        return parsed;
    }
    if (parser.isSet(o.animation) && job.animation.isEmpty()) {
        parsed.problem = QStringLiteral("--animation needs a file name.");
        return parsed;
    }
    if (!positional.isEmpty())
        job.output = positional.front();
    if (job.output.isEmpty() && !positional.isEmpty()) {
        parsed.problem = QStringLiteral("OUTPUT.png cannot be an empty name.");
        return parsed;
    }
    if (!NamesKind(job.output, QStringLiteral("png"))) {
        parsed.problem = QStringLiteral("'%1' is not a .png name: %2 writes PNG pictures only.").arg(job.output, kProgram);
        return parsed;
    }
    if (!NamesKind(job.animation, QStringLiteral("webp"))) {
        parsed.problem = QStringLiteral("'%1' is not a .webp name: --animation writes WebP only.").arg(job.animation);
        return parsed;
    }
    if (job.output == kStandardOutput && job.animation == kStandardOutput) {
        parsed.problem = QStringLiteral("OUTPUT.png and --animation cannot both go to standard output.");
        return parsed;
    }
    if (!ReadCount(parser.value(o.ticks), job.ticks)) {
        parsed.problem = QStringLiteral("--ticks takes a whole number 0 or more, not '%1'.").arg(parser.value(o.ticks));
        return parsed;
    }
    if (!ReadSize(parser.value(o.size), job.width, job.height)) {
        parsed.problem = QStringLiteral("--size takes WIDTHxHEIGHT, each from 1 pixel up to %1x%2, not '%3'.")
                             .arg(kLargestWidth)
                             .arg(kLargestHeight)
                             .arg(parser.value(o.size));
        return parsed;
    }
    if (parser.isSet(o.seed)) {
        uint64_t seed = 0;
        if (!ReadCount(parser.value(o.seed), seed) || seed > UINT32_MAX) {
            parsed.problem =
                QStringLiteral("--seed takes a whole number from 0 to 4294967295, not '%1'.").arg(parser.value(o.seed));
            return parsed;
        }
        job.seed = static_cast<uint32_t>(seed);
    }
    job.fields.nWorms = Text(parser.value(o.worms));
    job.fields.side = Text(parser.value(o.pixelSize));
    job.fields.maxLength = Text(parser.value(o.length));
    job.fields.rcRange = Text(parser.value(o.lastVal));
    job.options.fadeFactor = Text(parser.value(o.fade));
    job.interval = Text(parser.value(o.interval));
    job.options.white = parser.isSet(o.white);
    job.options.boundaries = parser.isSet(o.boundaries);
    job.options.circular = parser.isSet(o.circular);
    job.options.wormhate = parser.isSet(o.wormhate);
    parsed.outcome = ParsedArguments::Outcome::Run;
    return parsed;
}

QString FramePath(const QString& folder, uint64_t index)
{
    return QDir(folder).filePath(QStringLiteral("frame-%1.png").arg(index, 5, 10, QLatin1Char('0')));
}

QImage RunRenderJob(const RenderJob& job, const RenderProgress& progress)
{
    FixedOptions options = job.options;
    const InstalledOptions installed(options);

    if (job.seed)
        SeedRandom(*job.seed);
    ImageSurface picture(job.width, job.height);   // outlives the dance, which refers to it
    CoveringSurface surface(picture);
    const std::unique_ptr<cWormDance> dance = BuildDance(job.fields, surface);
    FirstGeneration(*dance, surface);
    const int32_t interval = StrToInt(job.interval);

    const bool framesWanted = !job.framesDir.isEmpty();
    if (!framesWanted && job.animation.isEmpty()) {
        for (uint64_t done = 0; done < job.ticks;) {
            Tick(*dance, surface);
            ++done;
            if (progress)
                progress(done, job.ticks);
        }
        return picture.Image();
    }

    std::optional<WebpAnimation> animation;
    if (!job.animation.isEmpty())
        animation.emplace(picture.Width(), picture.Height(), FrameMilliseconds(interval));
    const uint64_t frameCount = job.ticks + 1;
    // The animation takes its frames one at a time: beside the dance, one worker is all it
    // can use (two are asked for, as one means none).
    const int threads = framesWanted ? WorkerThreadCount() : std::min(WorkerThreadCount(), 2);
    FramePipeline pipeline(
        threads,
        [framesWanted](Frame& frame) {
            if (framesWanted)
                frame.encoded = EncodeFramePng(frame.picture);
        },
        [&job, &animation, framesWanted](Frame& frame) {
            if (framesWanted) {
                if (frame.index == 0 && !QDir().mkpath(job.framesDir))
                    throw AppError(Text(QStringLiteral("Cannot make the folder '%1'").arg(job.framesDir)));
                WriteOutput(FramePath(job.framesDir, frame.index), frame.encoded);
            }
            if (animation)
                animation->Add(frame.picture);
        },
        [&progress, frameCount](uint64_t delivered) {
            if (progress)
                progress(delivered, frameCount);
        });

    try {
        pipeline.Push(picture.Image());
        for (uint64_t done = 0; done < job.ticks; ++done) {
            Tick(*dance, surface);
            pipeline.Push(picture.Image());
        }
    } catch (...) {
        // The frames painted before the failure are written first, and fail first.
        pipeline.Finish();
        throw;
    }
    pipeline.Finish();
    if (animation)
        WriteOutput(job.animation, animation->Finish());
    return picture.Image();
}

int RenderToolMain(const QStringList& arguments, std::FILE* out, std::FILE* err)
{
    const ParsedArguments parsed = ParseRenderArguments(arguments);
    switch (parsed.outcome) {
    case ParsedArguments::Outcome::Help:
        std::fputs(Text(RenderHelpText()).c_str(), out);
        return std::fflush(out) == 0 ? 0 : 1;
    case ParsedArguments::Outcome::Version:
        std::fprintf(out, "%s\n", Text(RenderVersion()).c_str());
        return std::fflush(out) == 0 ? 0 : 1;
    case ParsedArguments::Outcome::Unusable:
        std::fprintf(err, "%s: %s\n%s\n", Text(kProgram).c_str(), Text(parsed.problem).c_str(),
                     Text(RenderUsage()).c_str());
        return 2;
    case ParsedArguments::Outcome::Run:
        break;
    }

    const RenderJob& job = parsed.job;
    const bool countsFrames = !job.framesDir.isEmpty() || !job.animation.isEmpty();
    ProgressBar bar(err, isatty(fileno(err)) != 0, countsFrames ? "frames" : "ticks");
    try {
        const QImage picture = RunRenderJob(job, [&bar](uint64_t done, uint64_t total) { bar.Update(done, total); });
        bar.Finish();
        if (!job.output.isEmpty())
            WriteOutput(job.output, EncodeRgbPng(picture));
    } catch (...) {
        bar.Finish();
        std::fprintf(err, "%s\n", DisplayMessage(ErrorMessage(std::current_exception())).c_str());
        return 1;
    }
    return 0;
}
