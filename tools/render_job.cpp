#include "tools/render_job.h"

#include <unistd.h>

#include <exception>
#include <memory>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>

#include "picture_qt/image_surface.h"
#include "picture_qt/png_file.h"
#include "picture/dance_run.h"
#include "platform/error_message.h"
#include "platform/errors.h"
#include "simulation/defaults.h"
#include "tools/progress_bar.h"

namespace {

const QString kProgram = QStringLiteral("wormdance-render");

// An option standing for one of the window's fields, with the field's default text.
QCommandLineOption FieldOption(const char* name, const char* field, const char* defaultText)
{
    return {QString::fromLatin1(name),
            QStringLiteral("the %1 field (default \"%2\")").arg(QString::fromLatin1(field), QString::fromLatin1(defaultText)),
            QStringLiteral("TEXT"), QString::fromLatin1(defaultText)};
}

struct Options {
    QCommandLineOption worms = FieldOption("worms", "N worms", kDefaults.nWorms);
    QCommandLineOption pixelSize = FieldOption("pixel-size", "Pixel size", kDefaults.side);
    QCommandLineOption length = FieldOption("length", "Length", kDefaults.maxLength);
    QCommandLineOption lastVal = FieldOption("last-val", "* lastVal", kDefaults.rcRange);
    QCommandLineOption fade = FieldOption("fade", "Fade factor", kDefaults.fadeFactor);
    QCommandLineOption ticks{QStringLiteral("ticks"), QStringLiteral("timer ticks after the Lines press (default 0)"),
                             QStringLiteral("N"), QStringLiteral("0")};
    QCommandLineOption white{QStringLiteral("white"), QStringLiteral("the White check box: grey instead of green")};
    QCommandLineOption boundaries{QStringLiteral("boundaries"),
                                  QStringLiteral("the Boundaries check box: strokes stop at the edge instead of wrapping")};
    QCommandLineOption circular{QStringLiteral("circular"),
                                QStringLiteral("the Circular check box: values wrap into 0 .. 1 instead of clamping")};
    QCommandLineOption wormhate{QStringLiteral("wormhate"), QStringLiteral("the Wormhate check box")};
    QCommandLineOption frames{QStringLiteral("frames"),
                              QStringLiteral("also write every painted picture as DIR/frame-00000.png, frame-00001.png, ..."),
                              QStringLiteral("DIR")};
    QCommandLineOption help{QStringLiteral("help"), QStringLiteral("show this help")};

    void AddTo(QCommandLineParser& parser) const
    {
        parser.setApplicationDescription(
            QStringLiteral("Paints a worm dance as the window does after Lines and N timer ticks, from a fresh\n"
                           "start, and writes the %1 x %1 picture as OUTPUT.png.").arg(kDefaults.pictureEdge));
        for (const auto* o : {&worms, &pixelSize, &length, &lastVal, &fade, &ticks, &white, &boundaries,
                              &circular, &wormhate, &frames, &help})
            parser.addOption(*o);
        parser.addPositionalArgument(QStringLiteral("OUTPUT.png"), QStringLiteral("the picture to write"));
    }
};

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
    return RenderUsage() + text.mid(text.indexOf(QLatin1Char('\n')));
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
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        parsed.problem = QStringLiteral("No OUTPUT.png given.");
        return parsed;
    }
    if (positional.size() > 1) {
        parsed.problem = QStringLiteral("One OUTPUT.png only, not %1 files.").arg(positional.size());
        return parsed;
    }
    RenderJob& job = parsed.job;
    if (!ReadCount(parser.value(o.ticks), job.ticks)) {
        parsed.problem = QStringLiteral("--ticks takes a whole number 0 or more, not '%1'.").arg(parser.value(o.ticks));
        return parsed;
    }
    job.output = positional.front();
    job.fields.nWorms = Text(parser.value(o.worms));
    job.fields.side = Text(parser.value(o.pixelSize));
    job.fields.maxLength = Text(parser.value(o.length));
    job.fields.rcRange = Text(parser.value(o.lastVal));
    job.options.fadeFactor = Text(parser.value(o.fade));
    job.options.white = parser.isSet(o.white);
    job.options.boundaries = parser.isSet(o.boundaries);
    job.options.circular = parser.isSet(o.circular);
    job.options.wormhate = parser.isSet(o.wormhate);
    job.framesDir = parser.value(o.frames);
    parsed.outcome = ParsedArguments::Outcome::Run;
    return parsed;
}

QString FramePath(const QString& folder, uint64_t index)
{
    return QDir(folder).filePath(QStringLiteral("frame-%1.png").arg(index, 5, 10, QLatin1Char('0')));
}

void WritePng(const QImage& picture, const QString& path)
{
    const QString problem = WriteRgbPng(picture, path);
    if (!problem.isEmpty())
        throw AppError(Text(QStringLiteral("Cannot write '%1': %2").arg(path, problem)));
}

QImage RunRenderJob(const RenderJob& job, const TickProgress& progress)
{
    FixedOptions options = job.options;
    const InstalledOptions installed(options);

    uint64_t frame = 0;
    ImageSurface surface;   // outlives the dance, which refers to it
    const auto painted = [&] {
        if (job.framesDir.isEmpty())
            return;
        if (frame == 0 && !QDir().mkpath(job.framesDir))
            throw AppError(Text(QStringLiteral("Cannot make the folder '%1'").arg(job.framesDir)));
        WritePng(surface.Image(), FramePath(job.framesDir, frame++));
    };

    const std::unique_ptr<cWormDance> dance = BuildDance(job.fields, surface);
    FirstGeneration(*dance, surface);
    painted();
    for (uint64_t done = 0; done < job.ticks;) {
        Tick(*dance, surface);
        painted();
        ++done;
        if (progress)
            progress(done, job.ticks);
    }
    return surface.Image();
}

int RenderToolMain(const QStringList& arguments, std::FILE* out, std::FILE* err)
{
    const ParsedArguments parsed = ParseRenderArguments(arguments);
    switch (parsed.outcome) {
    case ParsedArguments::Outcome::Help:
        std::fputs(Text(RenderHelpText()).c_str(), out);
        return 0;
    case ParsedArguments::Outcome::Unusable:
        std::fprintf(err, "%s: %s\n%s\n", Text(kProgram).c_str(), Text(parsed.problem).c_str(),
                     Text(RenderUsage()).c_str());
        return 2;
    case ParsedArguments::Outcome::Run:
        break;
    }

    ProgressBar bar(err, isatty(fileno(err)) != 0);
    try {
        const QImage picture = RunRenderJob(parsed.job, [&bar](uint64_t done, uint64_t total) {
            bar.Update(done, total);
        });
        bar.Finish();
        WritePng(picture, parsed.job.output);
    } catch (...) {
        bar.Finish();
        std::fprintf(err, "%s\n", DisplayMessage(ErrorMessage(std::current_exception())).c_str());
        return 1;
    }
    return 0;
}
