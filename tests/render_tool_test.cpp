// wormdance-render, run as a process the way users and scripts run it, and its argument
// reading in-process.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "fakes.h"
#include "picture/dance_run.h"
#include "platform/errors.h"
#include "simulation/dance_setup.h"
#include "tools/render_job.h"

namespace {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ToolRun RunTool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(WORMDANCE_RENDER_PATH), arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << arguments.join(' ').toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The header of an 8-bit RGB PNG of 553 x 553 pixels.
void ExpectRgbPng553(const QString& path)
{
    const QByteArray png = ReadFile(path);
    ASSERT_GE(png.size(), 33) << path.toStdString();
    EXPECT_EQ(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.mid(12, 4), QByteArray("IHDR"));
    EXPECT_EQ(png.mid(16, 8), QByteArray("\0\0\x02\x29\0\0\x02\x29", 8));   // 553 x 553
    EXPECT_EQ(png.at(24), 8);   // bits per channel
    EXPECT_EQ(png.at(25), 2);   // colour type: RGB
}

void ExpectSamePicture(const QString& path, const MemorySurface& surface)
{
    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(553, 553)) << path.toStdString();
    for (int y = 0; y < 553; ++y)
        for (int x = 0; x < 553; ++x)
            ASSERT_EQ(image.pixel(x, y), surface.Pixel(x, y)) << path.toStdString() << " at " << x << "," << y;
}

// The dance as the library paints it, in the same steps the window takes.
class LibraryDance {
public:
    LibraryDance(const DanceFields& fields, const FixedOptions& options) : options_(options)
    {
        gRandomState = kStartupRandomState;
        InstallOptions(&options_);
        dance_ = BuildDance(fields, surface);
        FirstGeneration(*dance_, surface);
    }
    ~LibraryDance() { InstallOptions(nullptr); }
    void Tick() { ::Tick(*dance_, surface); }

    MemorySurface surface;

private:
    FixedOptions options_;
    std::unique_ptr<cWormDance> dance_;
};

FixedOptions Options(const char* fade, bool white = false, bool boundaries = false, bool circular = false,
                     bool wormhate = false)
{
    FixedOptions o;
    o.fadeFactor = fade;
    o.white = white;
    o.boundaries = boundaries;
    o.circular = circular;
    o.wormhate = wormhate;
    return o;
}

} // namespace

TEST(RenderTool, PngIsTheLibrarysPicture)
{
    const struct {
        QStringList arguments;
        DanceFields fields;
        FixedOptions options;
        int ticks;
    } cases[] = {
        {{}, {}, Options("1.5"), 0},
        {{"--worms", "$3", "--pixel-size", "4", "--length", "3", "--last-val", "0.8", "--fade", "1.2",
          "--ticks", "7", "--boundaries"},
         {"$3", "4", "3", "0.8"}, Options("1.2", false, true), 7},
        {{"--worms", "0x2", "--pixel-size", "7", "--length", "-4", "--last-val", ".9", "--fade", "-1",
          "--ticks", "5", "--white", "--circular"},
         {"0x2", "7", "-4", ".9"}, Options("-1", true, false, true), 5},
        {{"--worms", " 4", "--pixel-size", "1", "--length", "6", "--last-val", "0.85", "--fade", "0.9",
          "--ticks", "30", "--wormhate"},
         {" 4", "1", "6", "0.85"}, Options("0.9", false, false, false, true), 30},
        // Endless trees on a single cell, never faded.
        {{"--pixel-size", "553", "--last-val", "1", "--fade", "0", "--ticks", "3"},
         {"1", "553", "5", "1"}, Options("0"), 3},
        // Runaway values after one tick paint as the ramp's end.
        {{"--worms", "2", "--pixel-size", "9", "--fade", "1e-20", "--ticks", "1"},
         {"2", "9", "5", "0.75"}, Options("1e-20"), 1},
        // Without ticks the Fade factor is never read.
        {{"--worms", "0", "--fade", "x"}, {"0", "5", "5", "0.75"}, Options("x"), 0},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const auto& c : cases) {
        const QString output = dir.filePath(QStringLiteral("picture-%1.png").arg(n++));
        const ToolRun run = RunTool(QStringList(c.arguments) << output);
        ASSERT_EQ(run.exitCode, 0) << c.arguments.join(' ').toStdString() << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        ExpectRgbPng553(output);

        LibraryDance library(c.fields, c.options);
        for (int t = 0; t < c.ticks; ++t)
            library.Tick();
        ExpectSamePicture(output, library.surface);
    }
}

// Fixed pictures: the SHA-256 of the PNG the renderer writes for each argument list. They
// change only when a picture is meant to change; no tree in them reaches the growth bound.
TEST(RenderTool, GoldenPictures)
{
    struct Golden {
        QStringList arguments;
        const char* sha256;
    };
    const Golden cases[] = {
        {{"--ticks", "3"}, "2f8b539362aa5f60ff1d17845c697816d9c90420cef976a69bd79310c4d97b55"},
        {{"--pixel-size", "1", "--worms", "16", "--ticks", "20"},
         "0f94189fcda0b78c20b9021e0f56dadf0abbbd156eae2a9f9ca36e8859f7e53d"},
        {{"--circular", "--white", "--last-val", "0.8", "--fade", "0.9", "--ticks", "10"},
         "ae287e4f6a39c58ef7dc049a3096e2da26e2e1d1de120d9c8c21c7f3bbb4ee17"},
        {{"--boundaries", "--length", "-3", "--fade", "-1", "--worms", "3", "--ticks", "7"},
         "6dfa29896db59c3c7d0d4a40db513d8f8bf093860401d94ea889d8b0b744ec06"},
        {{"--pixel-size", "3", "--length", "8", "--last-val", "0.85", "--worms", "2", "--wormhate", "--ticks", "5"},
         "3b3666ab97ed61a1f5094dc77d8478e7d8147d98df1a740bb25428493d274e02"},
        {{"--worms", "$3", "--pixel-size", "2", "--length", "1", "--last-val", "0.6", "--fade", "1", "--ticks", "4"},
         "bb8e34db860d0bb2fb46a834810f0c7739ef603f44598cab8dee206009008aeb"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Golden& g : cases) {
        const QString path = dir.filePath(QStringLiteral("golden.png"));
        const ToolRun run = RunTool(g.arguments + QStringList{path});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QByteArray digest = QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha256).toHex();
        EXPECT_EQ(digest.toStdString(), g.sha256) << g.arguments.join(' ').toStdString();
    }
}

TEST(RenderTool, FramesAreEveryPaintedPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString frames = dir.filePath(QStringLiteral("frames/of/a/dance"));   // made as needed
    const QString output = dir.filePath(QStringLiteral("last.png"));
    const ToolRun run = RunTool({"--worms", "2", "--fade", "1.1", "--ticks", "4", "--frames", frames, output});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    EXPECT_EQ(QDir(frames).entryList(QDir::Files).size(), 5);
    LibraryDance library({"2", "5", "5", "0.75"}, Options("1.1"));
    for (int t = 0; t <= 4; ++t) {
        if (t > 0)
            library.Tick();
        const QString frame = FramePath(frames, static_cast<uint64_t>(t));
        EXPECT_TRUE(frame.endsWith(QStringLiteral("/frame-0000%1.png").arg(t))) << frame.toStdString();
        ExpectRgbPng553(frame);
        ExpectSamePicture(frame, library.surface);
    }
    EXPECT_EQ(ReadFile(output), ReadFile(FramePath(frames, 4)));
}

TEST(RenderTool, ErrorsShowTheErrorBoxMessageAndWriteNothing)
{
    const auto refusal = [](auto check) {
        try {
            check();
        } catch (const AppError& e) {
            return DisplayMessage(e.what());
        }
        return std::string("(not refused)");
    };
    const struct {
        QStringList arguments;
        std::string message;
    } cases[] = {
        {{"--worms", "x"}, "'x' is not a valid integer value."},
        {{"--worms", "5 "}, "'5 ' is not a valid integer value."},
        {{"--worms", ""}, "'' is not a valid integer value."},
        {{"--worms", "x", "--pixel-size", "y"}, "'x' is not a valid integer value."},
        {{"--pixel-size", "0"}, "Division by zero."},
        {{"--length", "0"}, "Division by zero."},
        {{"--length", "0", "--frames", "%frames"}, "Division by zero."},
        {{"--length", "5.0"}, "'5.0' is not a valid integer value."},
        {{"--last-val", "0,75"}, "'0,75' is not a valid floating point value."},
        {{"--last-val", "1e39"}, "Floating point overflow."},
        {{"--fade", "x", "--ticks", "3"}, "'x' is not a valid floating point value."},
        {{"--fade", "1e39", "--ticks", "1"}, "Floating point overflow."},
        {{"--fade", "1e-30", "--ticks", "2"}, "Floating point overflow."},
        {{"--length", "0", "--ticks", "2"}, "Division by zero."},
        // Refused before building, with the window's messages.
        {{"--worms", "-1"}, refusal([] { CheckDanceRange(-1, 5, 553, 553); })},
        {{"--pixel-size", "554"}, refusal([] { CheckDanceRange(1, 554, 553, 553); })},
        {{"--pixel-size", "-5"}, refusal([] { CheckDanceRange(1, -5, 553, 553); })},
        {{"--worms", "2147483647", "--pixel-size", "1"}, refusal([] { CheckDanceFits(2147483647, 1, 553, 553); })},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString frames = dir.filePath(QStringLiteral("never-made"));
    for (const auto& c : cases) {
        const QString output = dir.filePath(QStringLiteral("never.png"));
        const ToolRun run = RunTool(QStringList(c.arguments).replaceInStrings(QStringLiteral("%frames"), frames)
                                    << output);
        const std::string arguments = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, 1) << arguments;
        EXPECT_EQ(run.err.toStdString(), c.message + "\n") << arguments;
        EXPECT_FALSE(QFile::exists(output)) << arguments;
        EXPECT_FALSE(QFile::exists(frames)) << arguments;
    }

    // An OUTPUT that exists already is left as it was.
    const QString existing = dir.filePath(QStringLiteral("existing.png"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }
    EXPECT_EQ(RunTool({"--fade", "x", "--ticks", "1", existing}).exitCode, 1);
    EXPECT_EQ(ReadFile(existing), QByteArray("earlier"));

    // An OUTPUT that cannot be written is an error like the others.
    const ToolRun unwritable = RunTool({dir.filePath(QStringLiteral("no/such/folder/out.png"))});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_TRUE(unwritable.err.startsWith("Cannot write '")) << unwritable.err.toStdString();
}

TEST(RenderTool, UnusableArgumentsExitTwoWithAUsageLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString output = dir.filePath(QStringLiteral("never.png"));
    for (const QStringList& arguments : {QStringList{"--bogus", output}, QStringList{}, QStringList{"--ticks", "-1", output}}) {
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("\nUsage: wormdance-render [options] OUTPUT.png\n")) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(output));
    }
}

TEST(RenderTool, HelpListsTheInterface)
{
    const ToolRun run = RunTool({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("Usage: wormdance-render [options] OUTPUT.png\n")) << run.out.toStdString();
    for (const char* option : {"--worms <TEXT>", "--pixel-size <TEXT>", "--length <TEXT>", "--last-val <TEXT>",
                               "--fade <TEXT>", "--ticks <N>", "--white", "--boundaries", "--circular",
                               "--wormhate", "--frames <DIR>", "--help"})
        EXPECT_TRUE(run.out.contains(option)) << option;
}

TEST(RenderArguments, TicksAndOutputMustBeUsable)
{
    const struct {
        QStringList arguments;
        bool usable;
        uint64_t ticks;
    } cases[] = {
        {{"out.png"}, true, 0},
        {{"--ticks", "12", "out.png"}, true, 12},
        {{"--ticks=007", "out.png"}, true, 7},
        {{"--ticks", "18446744073709551615", "out.png"}, true, UINT64_MAX},
        {{"--ticks", "18446744073709551616", "out.png"}, false, 0},
        {{"--ticks", "-1", "out.png"}, false, 0},
        {{"--ticks", "+1", "out.png"}, false, 0},
        {{"--ticks", " 1", "out.png"}, false, 0},
        {{"--ticks", "1 ", "out.png"}, false, 0},
        {{"--ticks", "", "out.png"}, false, 0},
        {{"--ticks", "1.5", "out.png"}, false, 0},
        {{"--ticks", "$10", "out.png"}, false, 0},
        {{"--ticks"}, false, 0},
        {{"out.png", "other.png"}, false, 0},
        {{"--white=1", "out.png"}, false, 0},
        {{"-w", "out.png"}, false, 0},
    };
    for (const auto& c : cases) {
        const ParsedArguments parsed = ParseRenderArguments(QStringList{"wormdance-render"} + c.arguments);
        const std::string arguments = c.arguments.join(' ').toStdString();
        if (!c.usable) {
            EXPECT_EQ(parsed.outcome, ParsedArguments::Outcome::Unusable) << arguments;
            EXPECT_FALSE(parsed.problem.isEmpty()) << arguments;
            continue;
        }
        ASSERT_EQ(parsed.outcome, ParsedArguments::Outcome::Run) << arguments << ": " << parsed.problem.toStdString();
        EXPECT_EQ(parsed.job.ticks, c.ticks) << arguments;
        EXPECT_EQ(parsed.job.output, QStringLiteral("out.png"));
    }
}

TEST(RenderArguments, DefaultsAreTheWindowsFields)
{
    const ParsedArguments parsed = ParseRenderArguments({"wormdance-render", "out.png"});
    ASSERT_EQ(parsed.outcome, ParsedArguments::Outcome::Run);
    const RenderJob& job = parsed.job;
    EXPECT_EQ(job.fields.nWorms, "1");
    EXPECT_EQ(job.fields.side, "5");
    EXPECT_EQ(job.fields.maxLength, "5");
    EXPECT_EQ(job.fields.rcRange, "0.75");
    EXPECT_EQ(job.options.fadeFactor, "1.5");
    EXPECT_FALSE(job.options.white || job.options.boundaries || job.options.circular || job.options.wormhate);
    EXPECT_TRUE(job.framesDir.isEmpty());
}

using RenderJobRun = FreshStart;

// In-process runs leave the live options as they found them, also after an error.
TEST_F(RenderJobRun, RestoresTheLiveOptions)
{
    RenderJob job;
    job.options.white = true;
    job.ticks = 2;
    uint64_t reported = 0;
    const QImage picture = RunRenderJob(job, [&reported](uint64_t done, uint64_t total) {
        EXPECT_EQ(done, reported + 1);
        EXPECT_EQ(total, 2u);
        reported = done;
    });
    EXPECT_EQ(reported, 2u);
    EXPECT_EQ(picture.pixel(275, 275), QColor(255, 255, 255).rgb());   // grey ramp, start cell at 1.0
    EXPECT_EQ(&CurrentOptions(), &options);

    job.fields.maxLength = "0";
    EXPECT_THROW(RunRenderJob(job), DivisionByZero);
    EXPECT_EQ(&CurrentOptions(), &options);
}
