#include "tools/render_command_line.h"

#include <optional>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include "platform/convert.h"
#include "platform/version.h"
#include "simulation/defaults.h"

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
    "A file is replaced only once it is written whole, and keeps its owner, group\n"
    "and permissions; one you may not write is refused. A FIFO or a device is\n"
    "written in place. Binary data is never written to a terminal.\n"
    "\n"
    "Environment:\n"
    "  WORMDANCE_THREADS  threads that encode the frames (default: the cores it may\n"
    "                     run on, at most 8; 1 encodes them between the ticks)\n";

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

// Why the Interval, where it converts, cannot be an animation's: empty when it can, or
// when it does not convert (the run reports that as the window does).
QString AnimationIntervalRefusal(const std::string& interval)
{
    const std::optional<int32_t> milliseconds = TryStrToInt(interval);
    return milliseconds ? AnimationIntervalProblem(*milliseconds) : QString();
}

} // namespace

QString RenderProgram()
{
    return kProgram;
}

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
    if (!job.animation.isEmpty()) {
        const QString refusal = AnimationIntervalRefusal(job.interval);
        if (!refusal.isEmpty()) {
            parsed.problem = refusal + QLatin1Char('.');
            return parsed;
        }
    }
    parsed.outcome = ParsedArguments::Outcome::Run;
    return parsed;
}
