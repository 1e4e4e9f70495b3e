// wormdance-render, run as a process the way users and scripts run it, and its argument
// reading in-process.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "address_space_limit.h"
#include "fakes.h"
#include "ordinary_user.h"
#include "pass_inputs.h"
#include "picture/dance_session.h"
#include "platform/errors.h"
#include "platform/version.h"
#include "simulation/dance_option_table.h"
#include "simulation/dance_setup.h"
#include "small_tmpfs.h"
#include "tools/render_command_line.h"
#include "tools/render_job.h"
#include "render_tool_qt.h"
#include "tools/run_memory.h"
#include "webp_frames.h"

namespace {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// How the tool's process is started, beyond its arguments.
struct ToolSetup {
    QString threads;        // WORMDANCE_THREADS; empty: as the test runs
    QString standardOutput; // a file for standard output; empty: read back as `out`
    bool noThreads = false; // limits under which the system can start no thread
    std::function<void()> inChild;   // run in the child before the program starts
    QString program;        // the program to run; empty: the build's wormdance-render
    QString workingDirectory;        // empty: the test's
};

ToolSetup Threads(const char* count, bool noneStart = false)
{
    ToolSetup setup;
    setup.threads = QString::fromLatin1(count);
    setup.noThreads = noneStart;
    return setup;
}

ToolSetup StandardOutput(const QString& file)
{
    ToolSetup setup;
    setup.standardOutput = file;
    return setup;
}

// Standard output appended to `file`, made if missing, as a shell's `>> file` does.
ToolSetup AppendedTo(const QString& file)
{
    ToolSetup setup;
    setup.inChild = [name = QFile::encodeName(file)] {
        const int descriptor = open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (descriptor < 0 || dup2(descriptor, STDOUT_FILENO) < 0)
            _exit(99);
        close(descriptor);
    };
    return setup;
}

// `program` (a ReachableCopy of the renderer) as an ordinary user (ordinary_user.h).
ToolSetup AsOrdinaryUser(const ReachableCopy& program)
{
    ToolSetup setup;
    setup.program = QFile::decodeName(program.Path().c_str());
    setup.inChild = [] {
        if (StartedAsRoot() && !BecomeNobody())
            _exit(99);
    };
    return setup;
}

ToolRun RunTool(const QStringList& arguments, const ToolSetup& setup = {})
{
    QProcess process;
    if (!setup.threads.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WORMDANCE_THREADS"), setup.threads);
        process.setProcessEnvironment(environment);
    }
    if (!setup.standardOutput.isEmpty())
        process.setStandardOutputFile(setup.standardOutput);
    if (!setup.workingDirectory.isEmpty())
        process.setWorkingDirectory(setup.workingDirectory);
    process.setChildProcessModifier([&setup] {
        if (setup.noThreads) {
            // A new thread's stack is as large as the stack limit, and no 2 GB stack fits
            // in 1.5 GB of address space; the program itself fits.
            const rlimit stack{2000000000, 2000000000};
            const rlimit space{1500000000, 1500000000};
            setrlimit(RLIMIT_STACK, &stack);
            setrlimit(RLIMIT_AS, &space);
        }
        if (setup.inChild)
            setup.inChild();
    });
    process.start(setup.program.isEmpty() ? QStringLiteral(WORMDANCE_RENDER_PATH) : setup.program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << arguments.join(' ').toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The program under an address-space limit of `bytes`, with `threads` encoding threads.
ToolSetup UnderAddressSpaceLimit(const char* threads, uint64_t bytes)
{
    ToolSetup setup = Threads(threads);
    setup.inChild = [bytes] {
        const rlimit space{bytes, bytes};
        setrlimit(RLIMIT_AS, &space);
    };
    return setup;
}

constexpr uint64_t kMiB = uint64_t{1} << 20;

// The smallest address-space limit, to a MiB, under which the program takes on the run of
// `arguments` rather than refusing it for memory. An Interval that does not read ends each
// try right after its first picture.
uint64_t SmallestLimitTakingOn(const QStringList& arguments, const char* threads)
{
    uint64_t refused = 16 * kMiB;   // too little for the program to start
    uint64_t taken = 4096 * kMiB;
    while (taken - refused > kMiB) {
        const uint64_t limit = refused + (taken - refused) / 2;
        const ToolRun run = RunTool(arguments + QStringList{"--interval", "x"}, UnderAddressSpaceLimit(threads, limit));
        if (run.err.contains("Not enough memory for")) {
            refused = limit;
        } else {
            EXPECT_TRUE(run.err.endsWith("'x' is not a valid integer value.\n")) << run.err.toStdString();
            taken = limit;
        }
    }
    return taken;
}

struct stat Status(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

constexpr char kRgb = 2;
constexpr char kPalette = 3;

// The header of an 8-bit PNG of 553 x 553 pixels, RGB or (for a frame, which holds its
// pixels in the fewest bytes) either RGB or a palette.
void ExpectPng553(const QString& path, bool paletteAllowed)
{
    const QByteArray png = ReadFile(path);
    ASSERT_GE(png.size(), 33) << path.toStdString();
    EXPECT_EQ(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.mid(12, 4), QByteArray("IHDR"));
    EXPECT_EQ(png.mid(16, 8), QByteArray("\0\0\x02\x29\0\0\x02\x29", 8));   // 553 x 553
    EXPECT_EQ(png.at(24), 8);   // bits per channel, or per palette index
    if (paletteAllowed)
        EXPECT_TRUE(png.at(25) == kRgb || png.at(25) == kPalette) << int(png.at(25));
    else
        EXPECT_EQ(png.at(25), kRgb);
}

void ExpectRgbPng553(const QString& path)
{
    ExpectPng553(path, false);
}

void ExpectSamePicture(const QString& path, const CountingSurface& surface)
{
    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(553, 553)) << path.toStdString();
    for (int y = 0; y < 553; ++y)
        for (int x = 0; x < 553; ++x)
            ASSERT_EQ(image.pixel(x, y), surface.Pixel(x, y)) << path.toStdString() << " at " << x << "," << y;
}

// The dance as the library's session paints it, as the window's does.
class LibraryDance {
public:
    LibraryDance(const DanceFields& fields, const DanceOptions& options) : options_(options)
    {
        session_.Lines({fields}, options_);
    }
    void Tick() { session_.Tick(options_); }

    CountingSurface surface;

private:
    DanceOptions options_;
    RandomSource random_;
    DanceSession session_{random_, surface};
};

DanceOptions Options(const char* fade, bool white = false, bool boundaries = false, bool circular = false,
                     bool wormhate = false)
{
    DanceOptions o;
    o.fadeFactor = fade;
    o.white = white;
    o.boundaries = boundaries;
    o.circular = circular;
    o.wormhate = wormhate;
    return o;
}

// The SHA-256 of a picture's decoded pixels, three bytes (red, green, blue) for each, row
// by row: the picture itself, whatever the PNG encoder's settings make of its bytes.
QByteArray PixelDigest(const QString& path)
{
    const QImage image(path);
    QByteArray rgb;
    rgb.reserve(qsizetype(image.width()) * image.height() * 3);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            rgb.append(char(qRed(pixel))).append(char(qGreen(pixel))).append(char(qBlue(pixel)));
        }
    }
    return QCryptographicHash::hash(rgb, QCryptographicHash::Sha256).toHex();
}

} // namespace

TEST(RenderTool, PngIsTheLibrarysPicture)
{
    const struct {
        QStringList arguments;
        DanceFields fields;
        DanceOptions options;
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

// Fixed pictures: the pixel digest of the PNG the renderer writes for each argument list.
// They change only when a picture is meant to change; no tree in them reaches the growth
// bound.
TEST(RenderTool, GoldenPictures)
{
    struct Golden {
        QStringList arguments;
        const char* sha256;
    };
    const Golden cases[] = {
        {{"--ticks", "3"}, "50306b6b7ee879ba8a721619ae8b14f414042d39ee3d8fa7fdb5c356999c8c2c"},
        {{"--pixel-size", "1", "--worms", "16", "--ticks", "20"},
         "a3b7a1458543e9139365fb9b651f08f750adffeaab9ee67d1d2dd40aa2150455"},
        {{"--circular", "--white", "--last-val", "0.8", "--fade", "0.9", "--ticks", "10"},
         "85bfc308dd56df4bfe4236f8c2c4adaa538d5eb471c50822e7cf6ee520aeaf77"},
        {{"--boundaries", "--length", "-3", "--fade", "-1", "--worms", "3", "--ticks", "7"},
         "a9d8ac24bcb3da4155539c32728ee894ffaafa151c8896eb1bd60df1daf65e68"},
        {{"--pixel-size", "3", "--length", "8", "--last-val", "0.85", "--worms", "2", "--wormhate", "--ticks", "5"},
         "14cb94ebe179c14869759619d33d52bd9da592c3db6e67a49559b5630a822ffe"},
        {{"--worms", "$3", "--pixel-size", "2", "--length", "1", "--last-val", "0.6", "--fade", "1", "--ticks", "4"},
         "9bdd74bcd870cdf7291e4b6f7231c57f44cc4b6a0dad85ced452d1844e3241b9"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Golden& g : cases) {
        const QString path = dir.filePath(QStringLiteral("golden.png"));
        const ToolRun run = RunTool(g.arguments + QStringList{path});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        ExpectRgbPng553(path);
        EXPECT_EQ(PixelDigest(path).toStdString(), g.sha256) << g.arguments.join(' ').toStdString();
    }
}

// The same frames whatever the number of encoding threads, and when no thread can start.
TEST(RenderTool, FramesAreEveryPaintedPicture)
{
    const struct {
        const char* name;
        ToolSetup setup;
    } cases[] = {
        {"1 thread", Threads("1")},
        {"2 threads", Threads("2")},
        {"4 threads", Threads("4")},
        {"no thread starts", Threads("4", true)},
    };
    for (const auto& c : cases) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        if (c.setup.noThreads)
            continue;   // the sanitizers' shadow memory does not fit a limited address space
#endif
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString frames = dir.filePath(QStringLiteral("frames/of/a/dance"));   // made as needed
        const QString output = dir.filePath(QStringLiteral("last.png"));
        // What the folder held before stays: an earlier, longer run's frames, a note and a
        // file of somebody else's.
        ASSERT_TRUE(QDir().mkpath(frames));
        for (const char* name : {"frame-00005.png", "frame-00007.png", "frame-0123.png", "notes.txt"}) {
            QFile file(QDir(frames).filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(name);
        }
        const ToolRun run = RunTool({"--worms", "2", "--fade", "1.1", "--ticks", "4", "--frames", frames, output}, c.setup);
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err.toStdString();
        EXPECT_EQ(run.err.toStdString(), "wormdance-render: warning: '" + frames.toStdString() +
                                             "' holds frames beyond this run's last (frame-00004.png), left by an "
                                             "earlier run: 2 frames, frame-00005.png to frame-00007.png; they stay as "
                                             "they are.\n")
            << c.name;

        EXPECT_EQ(QDir(frames).entryList(QDir::Files | QDir::Hidden).size(), 9) << c.name;
        EXPECT_EQ(ReadFile(QDir(frames).filePath(QStringLiteral("frame-00007.png"))), QByteArray("frame-00007.png"));
        LibraryDance library({"2", "5", "5", "0.75"}, Options("1.1"));
        for (int t = 0; t <= 4; ++t) {
            if (t > 0)
                library.Tick();
            const QString frame = FramePath(frames, static_cast<uint64_t>(t));
            EXPECT_TRUE(frame.endsWith(QStringLiteral("/frame-0000%1.png").arg(t))) << frame.toStdString();
            ExpectPng553(frame, true);
            ExpectSamePicture(frame, library.surface);
        }
        ExpectSamePicture(output, library.surface);
    }
}

// The animation shows the frames' pictures, each for the Interval, and loops.
TEST(RenderTool, AnimationIsTheFramesAsShown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString frames = dir.filePath(QStringLiteral("frames"));
    const QString animation = dir.filePath(QStringLiteral("dance.webp"));
    // No OUTPUT.png: the frames and the animation are the output. '$46' is 70, as the
    // window reads it.
    const ToolRun run = RunTool({"--worms", "3", "--pixel-size", "3", "--fade", "1.2", "--circular", "--ticks", "6",
                                 "--interval", "$46", "--frames", frames, "--animation", animation});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("dance.webp"), QStringLiteral("frames")}));

    const DecodedAnimation decoded = DecodeAnimation(ReadFile(animation));
    ASSERT_TRUE(decoded.valid);
    EXPECT_EQ(decoded.loopCount, 0);
    ASSERT_EQ(decoded.frames.size(), 7u);
    for (std::size_t k = 0; k < decoded.frames.size(); ++k) {
        EXPECT_EQ(decoded.endTimes[k], static_cast<int>(70 * (k + 1)));
        const QImage frame(FramePath(frames, k));
        ASSERT_EQ(frame.size(), QSize(553, 553));
        for (int y = 0; y < 553; ++y)
            for (int x = 0; x < 553; ++x)
                ASSERT_EQ(decoded.frames[k].pixel(x, y), frame.pixel(x, y)) << "frame " << k << " at " << x << "," << y;
    }
}

// "-" is standard output, and so is /dev/stdout, whatever standard output is.
TEST(RenderTool, StandardOutputGetsTheSameFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList arguments{"--worms", "3", "--ticks", "5"};
    const QString file = dir.filePath(QStringLiteral("file.png"));
    ASSERT_EQ(RunTool(arguments + QStringList{file}).exitCode, 0);
    const QByteArray png = ReadFile(file);
    ASSERT_FALSE(png.isEmpty());

    for (const char* output : {"-", "/dev/stdout"}) {
        const ToolRun piped = RunTool(arguments + QStringList{QString::fromLatin1(output)});
        EXPECT_EQ(piped.exitCode, 0) << output << ": " << piped.err.toStdString();
        EXPECT_EQ(piped.out, png) << output;

        // Redirected to a file, that file is written in place, not replaced.
        const QString redirected = dir.filePath(QStringLiteral("redirected.png"));
        QFile(redirected).remove();
        const ToolRun toFile = RunTool(arguments + QStringList{QString::fromLatin1(output)}, StandardOutput(redirected));
        EXPECT_EQ(toFile.exitCode, 0) << output << ": " << toFile.err.toStdString();
        EXPECT_EQ(ReadFile(redirected), png) << output;
    }

    const ToolRun animation = RunTool({"--ticks", "2", "--animation", "-"});
    EXPECT_EQ(animation.exitCode, 0) << animation.err.toStdString();
    EXPECT_EQ(DecodeAnimation(animation.out).frames.size(), 3u);

    const ToolRun full = RunTool(arguments + QStringList{"-"}, StandardOutput(QStringLiteral("/dev/full")));
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err, QByteArray("wormdance-render: Cannot write to standard output: No space left on device.\n"));
}

// On a full disk the renderer says so, and the old files stay as they were.
TEST(RenderTool, FullDiskLeavesOldFilesAsTheyWere)
{
    const SmallTmpfs disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const QString old = disk.Path(QStringLiteral("old.png"));
    const QString oldAnimation = disk.Path(QStringLiteral("old.webp"));
    const QString oldGif = disk.Path(QStringLiteral("old.gif"));
    const QString oldVideo = disk.Path(QStringLiteral("old.mp4"));
    const QString oldLossless = disk.Path(QStringLiteral("old.mkv"));
    ASSERT_EQ(RunTool({"--ticks", "1", old}).exitCode, 0);
    ASSERT_EQ(RunTool({"--ticks", "1", "--animation", oldAnimation}).exitCode, 0);
    ASSERT_EQ(RunTool({"--ticks", "1", "--size", "64x64", "--animation", oldGif}).exitCode, 0);
    ASSERT_EQ(RunTool({"--ticks", "1", "--size", "64x64", "--video", oldVideo}).exitCode, 0);
    ASSERT_EQ(RunTool({"--ticks", "1", "--size", "64x64", "--video", oldLossless}).exitCode, 0);
    const QByteArray oldPng = ReadFile(old);
    const QByteArray oldWebp = ReadFile(oldAnimation);
    const QByteArray oldGifBytes = ReadFile(oldGif);
    const QByteArray oldVideoBytes = ReadFile(oldVideo);
    const QByteArray oldLosslessBytes = ReadFile(oldLossless);
    const QString frames = disk.Path(QStringLiteral("frames"));
    ASSERT_TRUE(QDir().mkpath(frames));
    ASSERT_TRUE(disk.Fill());

    const struct {
        QStringList arguments;
        QString failing;
    } cases[] = {
        {{"--ticks", "3", old}, old},
        {{"--ticks", "3", "--animation", oldAnimation}, oldAnimation},
        {{"--ticks", "3", "--frames", frames}, FramePath(frames, 0)},
        {{"--ticks", "3", "--animation", oldGif}, oldGif},
        {{"--ticks", "3", "--video", oldVideo}, oldVideo},
        {{"--ticks", "3", "--video", oldLossless}, oldLossless},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.err.toStdString(),
                  "wormdance-render: Cannot write '" + c.failing.toStdString() + "': No space left on device.\n");
    }
    EXPECT_EQ(ReadFile(old), oldPng);
    EXPECT_EQ(ReadFile(oldAnimation), oldWebp);
    EXPECT_EQ(ReadFile(oldGif), oldGifBytes);
    EXPECT_EQ(ReadFile(oldVideo), oldVideoBytes);
    EXPECT_EQ(ReadFile(oldLossless), oldLosslessBytes);
    EXPECT_EQ(disk.Entries(), (QStringList{QStringLiteral("frames"), QStringLiteral("old.gif"), QStringLiteral("old.mkv"),
                                           QStringLiteral("old.mp4"), QStringLiteral("old.png"),
                                           QStringLiteral("old.webp")}));
    EXPECT_TRUE(QDir(frames).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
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
        {{"--length", "0", "--animation", "%animation"}, "Division by zero."},
        // The Interval is read as the window reads it, after the first picture.
        {{"--interval", "x"}, "'x' is not a valid integer value."},
        {{"--interval", "x", "--worms", "y"}, "'y' is not a valid integer value."},
        {{"--interval", "50 ", "--frames", "%frames"}, "'50 ' is not a valid integer value."},
        {{"--interval", "x", "--animation", "%animation"}, "'x' is not a valid integer value."},
        // The first generation fails before the Interval is read.
        {{"--length", "0", "--interval", "x"}, "Division by zero."},
        {{"--length", "0", "--interval", "x", "--animation", "%animation"}, "Division by zero."},
        // A file where the frames' folder would be.
        {{"--frames", "%file"}, "Cannot make the folder '%file': Not a directory."},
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
    const QString animation = dir.filePath(QStringLiteral("never.webp"));
    const QString file = dir.filePath(QStringLiteral("a-file"));
    {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    for (const auto& c : cases) {
        const QString output = dir.filePath(QStringLiteral("never.png"));
        const ToolRun run = RunTool(QStringList(c.arguments)
                                        .replaceInStrings(QStringLiteral("%frames"), frames)
                                        .replaceInStrings(QStringLiteral("%animation"), animation)
                                        .replaceInStrings(QStringLiteral("%file"), file)
                                    << output);
        const std::string arguments = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, 1) << arguments;
        EXPECT_EQ(run.err.toStdString(),
                  "wormdance-render: " + QString::fromStdString(c.message).replace("%file", file).toStdString() + "\n")
            << arguments;
        EXPECT_FALSE(QFile::exists(output)) << arguments;
        EXPECT_FALSE(QFile::exists(frames)) << arguments;
        EXPECT_FALSE(QFile::exists(animation)) << arguments;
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
    EXPECT_TRUE(unwritable.err.startsWith("wormdance-render: Cannot write '")) << unwritable.err.toStdString();
}

TEST(RenderTool, UnusableArgumentsExitTwoWithAUsageLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString output = dir.filePath(QStringLiteral("never.png"));
    const QStringList unusable[] = {
        {"--bogus", output},
        {},
        {"--ticks", "-1", output},
        // Names that say another format.
        {dir.filePath(QStringLiteral("never.jpg"))},
        {"--animation", dir.filePath(QStringLiteral("never.bmp")), output},
        {"--video", dir.filePath(QStringLiteral("never.avi")), output},
        {"-", "--animation", "-"},
        // An Interval no animation can show, known as soon as it converts.
        {"--interval", "0", "--animation", dir.filePath(QStringLiteral("never.webp")), output},
        {"--interval", "10", "--animation", dir.filePath(QStringLiteral("never.gif")), output},
        {"--interval", "0", "--video", dir.filePath(QStringLiteral("never.mkv")), output},
    };
    for (const QStringList& arguments : unusable) {
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.startsWith("wormdance-render: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith(".\nUsage: wormdance-render [options] OUTPUT.png\n"
                                     "Try 'wormdance-render --help' for more information.\n")) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(output));
        EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            << arguments.join(' ').toStdString();
    }
}

// The renderer needs no display, and starts in a fraction of the time without Qt: the
// program asks for no Qt library (a library named in the file's dynamic section is loaded
// at start), nor does any library it loads.
TEST(RenderTool, LoadsNoQtLibrary)
{
    const QByteArray program = ReadFile(QStringLiteral(WORMDANCE_RENDER_PATH));
    ASSERT_FALSE(program.isEmpty());
    EXPECT_TRUE(program.contains("libpng16.so"));
    EXPECT_FALSE(program.contains("libQt6"));

    // The libraries the loader maps for it, as it lists them without starting it.
    QProcess loader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    loader.setProcessEnvironment(environment);
    loader.start(QStringLiteral(WORMDANCE_RENDER_PATH), {});
    ASSERT_TRUE(loader.waitForFinished(60000));
    const QByteArray loaded = loader.readAllStandardOutput();
    EXPECT_TRUE(loaded.contains("libpng16.so")) << loaded.toStdString();
    EXPECT_FALSE(loaded.contains("libQt")) << loaded.toStdString();
    EXPECT_FALSE(loaded.contains("libicu")) << loaded.toStdString();
}

TEST(RenderTool, HelpListsTheInterface)
{
    const ToolRun run = RunTool({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("Usage: wormdance-render [options] OUTPUT.png\n")) << run.out.toStdString();
    for (const char* option : {"--worms <TEXT>", "--pixel-size <TEXT>", "--length <TEXT>", "--last-val <TEXT>",
                               "--fade <TEXT>", "--ticks <N>", "--white", "--boundaries", "--circular",
                               "--wormhate", "--frames <DIR>", "--interval <TEXT>", "--animation <FILE.webp>",
                               "-h, --help", "-v, --version", "WORMDANCE_THREADS"})
        EXPECT_TRUE(run.out.contains(option)) << option;
    EXPECT_EQ(RunTool({"-h"}).out, run.out);

    // Every line fits an 80-column terminal without wrapping, and the help ends with where
    // to report bugs and the home page.
    for (const QByteArray& line : run.out.split('\n'))
        EXPECT_LE(line.size(), 79) << line.toStdString();
    EXPECT_TRUE(run.out.endsWith("\nReport bugs to: <https://wormdance.example.org/>\n"
                                 "wormdance home page: <https://wormdance.example.org/>\n"))
        << run.out.toStdString();
    // Asked for beside other arguments, right or wrong, the help is the answer.
    for (const QStringList& others : {QStringList{"--worms", "3", "out.png", "--help"},
                                      QStringList{"--bogus", "--frames", "", "-h"}}) {
        const ToolRun asked = RunTool(others);
        EXPECT_EQ(asked.exitCode, 0) << others.join(' ').toStdString();
        EXPECT_EQ(asked.out, run.out) << others.join(' ').toStdString();
        EXPECT_EQ(asked.err, QByteArray()) << others.join(' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("out.png")));

    for (const char* version : {"--version", "-v"}) {
        const ToolRun shown = RunTool({version});
        EXPECT_EQ(shown.exitCode, 0) << version;
        EXPECT_EQ(shown.out.toStdString(), "wormdance-render " WORMDANCE_VERSION "\n"
                                           "Copyright 2026 the wormdance developers.\n"
                                           "License MIT: <https://opensource.org/license/mit>.\n"
                                           "This is free software: you are free to change and redistribute it.\n"
                                           "There is NO WARRANTY, to the extent permitted by law.\n")
            << version;
    }

    // Sent to a full device, the answer fails as any other write does, and says so.
    for (const char* option : {"--help", "--version"}) {
        const ToolRun full = RunTool({option}, StandardOutput(QStringLiteral("/dev/full")));
        EXPECT_EQ(full.exitCode, 1) << option;
        EXPECT_EQ(full.err, QByteArray("wormdance-render: Cannot write to standard output: No space left on device.\n"))
            << option;
    }
}

// The arguments read after the program's name: a job to run when `usable`, otherwise a
// refusal that says what is wrong.
ParsedArguments ExpectUsable(const QStringList& arguments, bool usable)
{
    const ParsedArguments parsed = ParseArguments(QStringList{"wormdance-render"} + arguments);
    const std::string shown = arguments.join(' ').toStdString();
    if (usable) {
        EXPECT_EQ(parsed.outcome, ParsedArguments::Outcome::Run) << shown << ": " << parsed.problem;
    } else {
        EXPECT_EQ(parsed.outcome, ParsedArguments::Outcome::Unusable) << shown;
        EXPECT_FALSE(parsed.problem.empty()) << shown;
    }
    return parsed;
}

// Every option of the dance's table is one of the renderer's, read by the table's reader.
TEST(RenderArguments, TakesEveryOptionOfTheDance)
{
    for (const DanceOptionSpec& row : kDanceOptionTable) {
        const std::string value = row.kind == DanceOptionKind::CheckBox ? "" : "7";
        DanceChoice expected;
        ASSERT_EQ(ReadDanceOption(row, value, expected), "");
        std::vector<std::string> arguments{"wormdance-render", std::string("--") + row.name};
        if (!value.empty())
            arguments.push_back(value);
        arguments.push_back("out.png");
        const ParsedArguments parsed = ParseRenderArguments(arguments);
        ASSERT_EQ(parsed.outcome, ParsedArguments::Outcome::Run) << row.name << ": " << parsed.problem;
        EXPECT_EQ(parsed.job.fields.nWorms, expected.fields.nWorms) << row.name;
        EXPECT_EQ(parsed.job.fields.side, expected.fields.side) << row.name;
        EXPECT_EQ(parsed.job.fields.maxLength, expected.fields.maxLength) << row.name;
        EXPECT_EQ(parsed.job.fields.rcRange, expected.fields.rcRange) << row.name;
        EXPECT_EQ(parsed.job.options, expected.options) << row.name;
        EXPECT_EQ(parsed.job.interval, expected.interval) << row.name;
        EXPECT_EQ(parsed.job.seed, expected.seed) << row.name;
    }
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
        const std::string arguments = c.arguments.join(' ').toStdString();
        const ParsedArguments parsed = ExpectUsable(c.arguments, c.usable);
        if (parsed.outcome != ParsedArguments::Outcome::Run)
            continue;
        EXPECT_EQ(parsed.job.ticks, c.ticks) << arguments;
        EXPECT_EQ(parsed.job.output, "out.png");
    }
}

// What a run's frames and animation take is refused with the dance: an animation longer
// than memory can hold is refused before its first frame (its count must not wrap round to
// a small one), and an animation's file grows with its frames.
TEST(RenderMemory, AnimationsAndFramesAreCountedWithTheDance)
{
    RenderJob picture;
    picture.output = "out.png";
    RenderJob frames = picture;
    frames.framesDir = "frames";
    RenderJob animation = picture;
    animation.animation = "out.webp";
    RenderJob longer = animation;
    longer.ticks = 1000;
    RenderJob endless = animation;
    endless.ticks = UINT64_MAX;

    EXPECT_EQ(RunBytes(picture, 553, 553), 0u);
    EXPECT_GT(RunBytes(frames, 553, 553), 0u);
    EXPECT_GT(RunBytes(frames, 553, 553, 1), 553u * 553u * 4u);   // one thread's copy of a frame at least
    EXPECT_GT(RunBytes(animation, 553, 553), 553u * 553u * 4u);   // the encoder's canvases at least
    EXPECT_GT(RunBytes(longer, 553, 553), RunBytes(animation, 553, 553));
    EXPECT_EQ(RunBytes(endless, 553, 553), UINT64_MAX);

    RandomSource random;
    CountingSurface surface;
    try {
        BuildDance(endless.fields, surface, random, RunBytes(endless, surface.Width(), surface.Height()));
        ADD_FAILURE() << "an endless animation was not refused";
    } catch (const ParameterError& e) {
        EXPECT_EQ(e.Message(), "Not enough memory for 1 worm of 110 \u00d7 110 cells");
    }
    EXPECT_EQ(random, RandomSource()) << "a refused dance draws nothing";
}

// Whether the job's run, its encoding threads as FrameWorkers picks them, fits `budget`
// beside the dance of its fields.
bool RunFits(const RenderJob& job, int32_t nWorms, int32_t side, uint64_t budget)
{
    const uint64_t dance = DanceBytes(nWorms, side, job.width, job.height) + PictureBytes(job.width, job.height);
    const uint64_t run = RunBytes(job, job.width, job.height, FrameWorkers(job, job.width, job.height, budget));
    return run <= budget && dance <= budget - run;
}

// Fewer encoding threads come before a refusal: a run that fits on fewer threads is taken
// on, and one taken on under a budget is taken on under every larger one.
TEST(RenderMemory, FewerEncodingThreadsComeBeforeARefusal)
{
    RenderJob big;
    big.width = kLargestWidth;
    big.height = kLargestHeight;
    big.fields.nWorms = "24";
    big.fields.side = "1";
    big.framesDir = "frames";
    // A quarter of a 24 GB machine's memory.
    EXPECT_TRUE(RunFits(big, 24, 1, uint64_t{6} << 30));

    RenderJob framesAndAnimation;
    framesAndAnimation.ticks = 100;
    framesAndAnimation.framesDir = "frames";
    framesAndAnimation.animation = "dance.webp";
    RenderJob large = big;
    large.fields.nWorms = "2";
    large.fields.side = "4";
    const struct {
        const char* name;
        RenderJob job;
        int32_t nWorms;
        int32_t side;
        uint64_t from;
        uint64_t to;
        uint64_t step;
    } cases[] = {
        {"frames and an animation", framesAndAnimation, 1, 5, 10 * kMiB, 200 * kMiB, kMiB / 4},
        {"frames of the largest picture", large, 2, 4, 100 * kMiB, 8192 * kMiB, 8 * kMiB},
    };
    for (const auto& c : cases) {
        bool taken = false;
        int workers = 1;
        for (uint64_t budget = c.from; budget <= c.to; budget += c.step) {
            const bool fits = RunFits(c.job, c.nWorms, c.side, budget);
            EXPECT_TRUE(fits || !taken) << c.name << ": refused under " << budget << " bytes, taken on under less";
            taken = taken || fits;
            const int now = FrameWorkers(c.job, c.job.width, c.job.height, budget);
            EXPECT_GE(now, workers) << c.name << " under " << budget << " bytes";
            workers = now;
        }
        EXPECT_TRUE(taken) << c.name;
    }

    // A run refused for memory names what does not fit: here the animation's frames, not
    // the one small worm beside them.
    if (!kAddressSpaceLimitWorks)
        GTEST_SKIP() << "sanitizers cannot run under an address-space limit";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Around the edge, a run taken on under an address-space limit is taken on under every
    // larger one (the threads fitted, not refused).
    const QStringList edge{"--ticks", "1", "--frames", dir.filePath(QStringLiteral("frames")), "--interval", "x"};
    const uint64_t found = SmallestLimitTakingOn(edge, "8") / kMiB;
    bool taken = false;
    for (uint64_t mib = std::max<uint64_t>(found, 40) - 24; mib <= found + 16; ++mib) {
        const ToolRun tried = RunTool(edge, UnderAddressSpaceLimit("8", mib * kMiB));
        const bool refused = tried.err.contains("Not enough memory");
        EXPECT_FALSE(refused && taken) << mib << " MiB refused, less taken on: " << tried.err.toStdString();
        taken = taken || !refused;
    }
    const ToolRun run = RunTool({"--ticks", "100000", "--animation", dir.filePath(QStringLiteral("long.webp"))},
                                UnderAddressSpaceLimit("2", 300 * kMiB));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.toStdString(),
              "wormdance-render: Not enough memory for an animation of 100001 frames of 553 \u00d7 553 pixels.\n");
}

// A video's encoder holds many pictures' worth (FFV1's most): one that would not fit is
// refused before the run, named, and nothing is written; the same run without the video
// is taken on.
TEST(RenderMemory, VideoThatDoesNotFitIsRefusedBeforeTheRun)
{
    if (!kAddressSpaceLimitWorks)
        GTEST_SKIP() << "sanitizers cannot run under an address-space limit";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString video = dir.filePath(QStringLiteral("wall.mkv"));
    const QStringList run{"--size", "3840x2160", "--ticks", "1", "--interval", "x"};
    const ToolRun refused = RunTool(run + QStringList{"--video", video}, UnderAddressSpaceLimit("2", 1200 * kMiB));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err.toStdString(), "wormdance-render: Not enough memory for a video of 3840 \u00d7 2160 pixels.\n");
    const ToolRun without = RunTool(run + QStringList{dir.filePath(QStringLiteral("wall.png"))},
                                    UnderAddressSpaceLimit("2", 1200 * kMiB));
    EXPECT_TRUE(without.err.endsWith("'x' is not a valid integer value.\n")) << without.err.toStdString();
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Just above the smallest address-space limit under which a run is taken on, it runs to
// its end, or stops cleanly once the memory left for it runs out; it never fails with "Out
// of memory." part-way. One encoding thread holds a frame as several do; an animation's
// file, whose size shows only as its frames are encoded, can outgrow what was foreseen
// for it (Circular values take about a byte per pixel and frame).
TEST(RenderMemory, RunsTakenOnFitTheirAddressSpace)
{
    if (!kAddressSpaceLimitWorks)
        GTEST_SKIP() << "sanitizers cannot run under an address-space limit";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString frames = dir.filePath(QStringLiteral("frames"));
    const QString animation = dir.filePath(QStringLiteral("dance.webp"));
    const struct {
        const char* name;
        const char* threads;
        QStringList arguments;
        bool runsToItsEnd;
    } cases[] = {
        {"frames of a large picture on one thread", "1",
         {"--size", "3840x2160", "--pixel-size", "4", "--ticks", "3", "--frames", frames}, true},
        {"an animation of Circular values", "2",
         {"--size", "300x300", "--seed", "7", "--pixel-size", "1", "--worms", "4", "--last-val", "0.9", "--fade",
          "1.01", "--circular", "--ticks", "600", "--animation", animation},
         false},
    };
    for (const auto& c : cases) {
        const uint64_t limit = SmallestLimitTakingOn(c.arguments, c.threads) + kMiB;
        QDir(frames).removeRecursively();
        const ToolRun run = RunTool(c.arguments, UnderAddressSpaceLimit(c.threads, limit));
        const std::string where = std::string(c.name) + " under " + std::to_string(limit / kMiB) + " MiB";
        if (c.runsToItsEnd) {
            EXPECT_EQ(run.exitCode, 0) << where << ": " << run.err.toStdString();
            for (uint64_t k = 0; k <= 3; ++k)
                EXPECT_TRUE(QFile::exists(FramePath(frames, k))) << where << ", frame " << k;
        } else {
            EXPECT_EQ(run.exitCode, 1) << where;
            EXPECT_TRUE(run.err.startsWith("wormdance-render: Not enough memory for an animation of more than "))
                << where << ": " << run.err.toStdString();
            EXPECT_FALSE(QFile::exists(animation)) << where;
        }
    }
}

// A run of one picture paints it as it is encoded and makes no canvas: a 4K one is taken
// on under a limit that refused it while its canvas and the canvas's copy were counted
// (some 90 MiB on two threads; 77 MiB now). Around the smallest limit that takes it on,
// whatever the threads, a run taken on runs to its end, one taken on under a limit is
// taken on under every larger one, and a refusal names the worms, as it does where not
// even a dance of no worms would fit (it spoke of frames, which the run has none of).
TEST(RenderMemory, OnePictureIsTakenOnWithoutACanvas)
{
    if (!kAddressSpaceLimitWorks)
        GTEST_SKIP() << "sanitizers cannot run under an address-space limit";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("wall.png"));
    const QStringList wall{"--size", "3840x2160", "--ticks", "3", picture};
    const ToolRun taken = RunTool(wall, UnderAddressSpaceLimit("2", 86 * kMiB));
    EXPECT_EQ(taken.exitCode, 0) << taken.err.toStdString();
    EXPECT_TRUE(QFile::exists(picture));
    for (const char* threads : {"1", "8"}) {
        const uint64_t found = SmallestLimitTakingOn(wall, threads) / kMiB;
        bool takenOn = false;
        for (uint64_t mib = found - 8; mib <= found + 8; ++mib) {
            QFile::remove(picture);
            const ToolRun tried = RunTool(wall, UnderAddressSpaceLimit(threads, mib * kMiB));
            const std::string where = std::to_string(mib) + " MiB on " + threads + " threads";
            if (tried.exitCode == 0) {
                EXPECT_TRUE(QFile::exists(picture)) << where;
                takenOn = true;
                continue;
            }
            EXPECT_FALSE(takenOn) << where << " refused, less taken on: " << tried.err.toStdString();
            EXPECT_EQ(tried.err.toStdString(), "wormdance-render: Not enough memory for 1 worm of 768 \u00d7 432 cells.\n")
                << where;
            EXPECT_FALSE(QFile::exists(picture)) << where;
        }
        EXPECT_TRUE(takenOn) << threads << " threads";
    }
    const ToolRun little = RunTool(wall, UnderAddressSpaceLimit("1", 40 * kMiB));
    EXPECT_EQ(little.exitCode, 1);
    EXPECT_EQ(little.err.toStdString(), "wormdance-render: Not enough memory for 1 worm of 768 \u00d7 432 cells.\n");
}

TEST(RenderArguments, OutputsAreNamedByTheirFormat)
{
    const struct {
        QStringList arguments;
        bool usable;
        const char* output;
        const char* animation;
    } cases[] = {
        {{"-"}, true, "-", ""},
        {{"OUT.PNG"}, true, "OUT.PNG", ""},
        {{"/dev/null"}, true, "/dev/null", ""},             // no suffix: written as it is
        {{"dir.d/picture"}, true, "dir.d/picture", ""},
        {{"out.jpg"}, false, "", ""},
        {{"out.png.bak"}, false, "", ""},
        {{"--frames", "dir"}, true, "", ""},               // OUTPUT may be left out
        {{"--animation", "a.webp"}, true, "", "a.webp"},
        {{"--animation", "-", "out.png"}, true, "out.png", "-"},
        {{"--animation", "A.WebP", "-"}, true, "-", "A.WebP"},
        {{"--animation", "a.png", "out.png"}, false, "", ""},
        {{"--animation", "-", "-"}, false, "", ""},
        {{"--animation", "", "out.png"}, false, "", ""},
        {{"--animation", "a.GIF"}, true, "", "a.GIF"},
        {{"--video", "a.mp4"}, true, "", ""},               // OUTPUT may be left out
        {{"--video", "a.WEBM", "out.png"}, true, "out.png", ""},
        {{"--video", "a.mkv", "--animation", "a.gif"}, true, "", "a.gif"},
        {{"--video", "a.avi"}, false, "", ""},
        {{"--video", "a.gif"}, false, "", ""},
        {{"--video", "-"}, false, "", ""},                  // a video is a file
        {{"--video", "/dev/null"}, false, "", ""},          // its suffix chooses its kind
        {{"--video", ""}, false, "", ""},
        {{"--frames", ""}, false, "", ""},
        {{""}, false, "", ""},
    };
    for (const auto& c : cases) {
        const std::string arguments = c.arguments.join(' ').toStdString();
        const ParsedArguments parsed = ExpectUsable(c.arguments, c.usable);
        if (parsed.outcome != ParsedArguments::Outcome::Run)
            continue;
        EXPECT_EQ(parsed.job.output, c.output) << arguments;
        EXPECT_EQ(parsed.job.animation, c.animation) << arguments;
    }
    EXPECT_EQ(ParseRenderArguments({"wormdance-render", "-v"}).outcome, ParsedArguments::Outcome::Version);
    EXPECT_EQ(ParseRenderArguments({"wormdance-render", "-h", "-v"}).outcome, ParsedArguments::Outcome::Help);
}

// The ways of writing options that users and scripts rely on: a value after "=" or as the
// next argument (whatever it starts with), the last of an option given twice, "--" before
// names that start with "-", joined and long forms of -h and -v; and what is wrong, told
// as before.
TEST(RenderArguments, OptionsAreReadAsUsersWriteThem)
{
    using Outcome = ParsedArguments::Outcome;
    const struct {
        std::vector<std::string> arguments;
        Outcome outcome;
        const char* problem;   // for Unusable
        const char* output;    // for Run
        const char* worms;     // for Run
    } cases[] = {
        {{"--worms=3", "out.png"}, Outcome::Run, "", "out.png", "3"},
        {{"--worms", "3", "out.png"}, Outcome::Run, "", "out.png", "3"},
        {{"--worms", "-3", "out.png"}, Outcome::Run, "", "out.png", "-3"},
        {{"--worms", "--white", "out.png"}, Outcome::Run, "", "out.png", "--white"},
        {{"--worms=a=b", "out.png"}, Outcome::Run, "", "out.png", "a=b"},
        {{"--worms=", "out.png"}, Outcome::Run, "", "out.png", ""},
        {{"--worms", "2", "--worms", "7", "out.png"}, Outcome::Run, "", "out.png", "7"},
        {{"out.png", "--worms", "4"}, Outcome::Run, "", "out.png", "4"},
        {{"--", "-out.png"}, Outcome::Run, "", "-out.png", "1"},
        {{"--", "--worms"}, Outcome::Run, "", "--worms", "1"},
        {{"-"}, Outcome::Run, "", "-", "1"},
        {{"-hv"}, Outcome::Help, "", "", ""},
        {{"-vh"}, Outcome::Help, "", "", ""},
        {{"--h"}, Outcome::Help, "", "", ""},
        {{"--v"}, Outcome::Version, "", "", ""},
        {{"--help", "--worms", "x"}, Outcome::Help, "", "", ""},
        {{"-h", "--"}, Outcome::Help, "", "", ""},
        // The help, asked for, comes whatever else is there.
        {{"--bogus", "-xy", "--help"}, Outcome::Help, "", "", ""},
        {{"--worms", "1", "--frames", "", "-h"}, Outcome::Help, "", "", ""},
        {{"-help"}, Outcome::Help, "", "", ""},
        // Unknown names as they were written, dashes and all; after an unknown letter the
        // rest of the argument is not read as letters.
        {{"--bogus", "out.png"}, Outcome::Unusable, "Unknown option '--bogus'.", "", ""},
        {{"--bogus", "-xy"}, Outcome::Unusable, "Unknown options: '--bogus', '-x'.", "", ""},
        {{"-o.png"}, Outcome::Unusable, "Unknown option '-o'.", "", ""},
        {{"-vo.png"}, Outcome::Unusable, "Unknown option '-o'.", "", ""},
        {{"--=x", "out.png"}, Outcome::Unusable, "Unknown option '--'.", "", ""},
        {{"---worms", "1"}, Outcome::Unusable, "Unknown option '---worms'.", "", ""},
        {{"--Worms", "1", "out.png"}, Outcome::Unusable, "Unknown option '--Worms'.", "", ""},
        // An empty name says so, with or without OUTPUT.
        {{"--frames", ""}, Outcome::Unusable, "--frames needs a folder.", "", ""},
        {{"--animation", ""}, Outcome::Unusable, "--animation needs a file name.", "", ""},
        {{"--video", ""}, Outcome::Unusable, "--video needs a file name.", "", ""},
        {{"--video", "a.avi"}, Outcome::Unusable,
         "'a.avi' is not a .mp4, .webm or .mkv name: the suffix chooses the video's kind.", "", ""},
        {{"--animation", "a.png", "out.png"}, Outcome::Unusable,
         "'a.png' is not a .webp or .gif name: --animation writes WebP or GIF only.", "", ""},
        {{"--frames="}, Outcome::Unusable, "--frames needs a folder.", "", ""},
        {{"--worms"}, Outcome::Unusable, "Missing value after '--worms'.", "", ""},
        {{"--white=yes", "out.png"}, Outcome::Unusable, "Unexpected value after '--white'.", "", ""},
        {{"-h=1"}, Outcome::Unusable, "Unexpected value after '-h'.", "", ""},
        {{"-xv=1"}, Outcome::Unusable, "Unknown option '-x'.", "", ""},
        {{"--white=1", "--bogus", "--ticks"}, Outcome::Unusable, "Missing value after '--ticks'.", "", ""},
        {{"--ticks", "--help"}, Outcome::Unusable, "No OUTPUT.png given.", "", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"wormdance-render"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ParsedArguments parsed = ParseRenderArguments(arguments);
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += argument + " ";
        EXPECT_EQ(parsed.outcome, c.outcome) << shown << ": " << parsed.problem;
        if (c.outcome == Outcome::Unusable) {
            EXPECT_EQ(parsed.problem, c.problem) << shown;
        }
        if (c.outcome == Outcome::Run) {
            EXPECT_EQ(parsed.job.output, c.output) << shown;
            EXPECT_EQ(parsed.job.fields.nWorms, c.worms) << shown;
        }
    }
}

// An animation's Interval that converts is judged with the arguments; one that does not
// convert is the run's to report, as the window reads it after the first picture.
TEST(RenderArguments, AnimationIntervalIsJudgedOnceItConverts)
{
    const struct {
        QStringList arguments;
        const char* problem;   // empty: a job to run
    } cases[] = {
        {{"--interval", "0", "--animation", "a.webp"}, "Interval must be from 1 to 16777215 ms for an animation, not 0."},
        {{"--interval", "-1", "--animation", "a.webp"},
         "Interval must be from 1 to 16777215 ms for an animation, not -1."},
        {{"--interval", "$1000000", "--animation", "-"},
         "Interval must be from 1 to 16777215 ms for an animation, not 16777216."},
        {{"--interval", "1", "--animation", "a.webp"}, ""},
        {{"--interval", "16777215", "--animation", "a.webp"}, ""},
        {{"--interval", "x", "--animation", "a.webp"}, ""},
        {{"--interval", "50 ", "--animation", "a.webp"}, ""},
        // A GIF's delays are hundredths of a second in 16 bits, and viewers slow down
        // those under 2.
        {{"--interval", "19", "--animation", "a.gif"},
         "Interval must be from 20 to 655350 ms for a GIF animation, not 19."},
        {{"--interval", "655351", "--animation", "a.gif"},
         "Interval must be from 20 to 655350 ms for a GIF animation, not 655351."},
        {{"--interval", "20", "--animation", "a.gif"}, ""},
        {{"--interval", "655350", "--animation", "a.GIF"}, ""},
        {{"--interval", "0", "--video", "a.mp4"}, "Interval must be from 1 to 16777215 ms for a video, not 0."},
        {{"--interval", "16777216", "--video", "a.mkv"},
         "Interval must be from 1 to 16777215 ms for a video, not 16777216."},
        {{"--interval", "1", "--video", "a.webm"}, ""},
        {{"--interval", "0", "out.png"}, ""},   // no animation: read only as the window reads it
        {{"--interval", "0", "--frames", "dir"}, ""},
    };
    for (const auto& c : cases) {
        const ParsedArguments parsed = ExpectUsable(c.arguments, *c.problem == '\0');
        if (parsed.outcome == ParsedArguments::Outcome::Unusable) {
            EXPECT_EQ(parsed.problem, c.problem) << c.arguments.join(' ').toStdString();
        }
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
    EXPECT_EQ(job.interval, "50");
    EXPECT_FALSE(job.options.white || job.options.boundaries || job.options.circular || job.options.wormhate);
    EXPECT_TRUE(job.framesDir.empty());
    EXPECT_TRUE(job.animation.empty());
}

using RenderJobRun = FreshStart;

// Every in-process run is a fresh start with the job's own options: the same job paints
// the same picture again, also after a run that failed.
TEST_F(RenderJobRun, EveryRunIsAFreshStart)
{
    RenderJob job;
    job.options.white = true;
    job.ticks = 2;
    uint64_t reported = 0;
    const PixelPicture picture = RunRenderJob(job, [&reported](uint64_t done, uint64_t total) {
        EXPECT_EQ(done, reported + 1);
        EXPECT_EQ(total, 2u);
        reported = done;
    });
    EXPECT_EQ(reported, 2u);
    EXPECT_EQ(picture.Pixel(275, 275), QColor(255, 255, 255).rgb());   // grey ramp, start cell at 1.0
    EXPECT_TRUE(RunRenderJob(job) == picture);

    RenderJob failing = job;
    failing.fields.maxLength = "0";
    EXPECT_THROW(RunRenderJob(failing), DivisionByZero);
    EXPECT_TRUE(RunRenderJob(job) == picture);
}

// With frames, the progress counts frames written, on the dance's own thread.
TEST_F(RenderJobRun, ProgressCountsFramesWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RenderJob job;
    job.ticks = 9;
    job.framesDir = dir.filePath(QStringLiteral("frames")).toStdString();
    const std::thread::id dance = std::this_thread::get_id();
    uint64_t reported = 0;
    RunRenderJob(job, [&](uint64_t done, uint64_t total) {
        EXPECT_EQ(std::this_thread::get_id(), dance);
        EXPECT_GT(done, reported);
        EXPECT_EQ(total, 10u);
        reported = done;
    });
    EXPECT_EQ(reported, 10u);
    EXPECT_EQ(QDir(QString::fromStdString(job.framesDir)).entryList(QDir::Files).size(), 10);
}

// Frames wait to be flushed in batches; a run that fails still leaves every frame written
// before the failure under its name, and no temporary.
TEST_F(RenderJobRun, AFailedRunKeepsTheFramesWrittenBeforeIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RenderJob job;
    job.ticks = 60;
    job.framesDir = dir.filePath(QStringLiteral("frames")).toStdString();
    uint64_t written = 0;
    EXPECT_THROW(RunRenderJob(job,
                              [&written](uint64_t done, uint64_t) {
                                  written = done;
                                  if (done >= 21)
                                      throw AppError("stopped");
                              }),
                 AppError);
    const QStringList names = QDir(QString::fromStdString(job.framesDir)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    ASSERT_GE(static_cast<uint64_t>(names.size()), written);
    for (int k = 0; k < names.size(); ++k)
        EXPECT_EQ(QDir(QString::fromStdString(job.framesDir)).filePath(names[k]), FramePath(QString::fromStdString(job.framesDir), static_cast<uint64_t>(k)));
}

// Stopped by a signal that ends a process (SIGINT, SIGTERM, SIGHUP, Ctrl+\'s SIGQUIT, the
// CPU limit's SIGXCPU, a timer's, a user's ...) while it writes frames, the renderer removes
// its temporaries and ends by the signal; the whole frames, the old OUTPUT and the old
// animation stay. Each signal comes a few times, at whatever point the run has reached.
TEST(RenderTool, StopSignalsLeaveOnlyWholeFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString output = dir.filePath(QStringLiteral("old.png"));
    const QString animation = dir.filePath(QStringLiteral("old.webp"));
    for (const QString& path : {output, animation}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the old file");
    }
    int round = 0;
    for (int repeat = 0; repeat < 3; ++repeat) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGALRM, SIGVTALRM, SIGPROF, SIGUSR1,
                                 SIGUSR2, SIGPOLL, SIGPWR}) {
            const QString frames = dir.filePath(QStringLiteral("frames-%1").arg(round++));
            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            // The signals whose default action dumps a core leave no core file behind.
            process.setChildProcessModifier([] {
                const rlimit noCore{0, 0};
                setrlimit(RLIMIT_CORE, &noCore);
            });
            process.start(QStringLiteral(WORMDANCE_RENDER_PATH),
                          {"--pixel-size", "1", "--worms", "8", "--ticks", "5000", "--frames", frames,
                           "--animation", animation, output});
            ASSERT_TRUE(process.waitForStarted(60000));
            // Stopped once frames are being written: the first is whole, others on their way.
            // (Waiting on the process is what lets it notice an early end.)
            while (!QFile::exists(FramePath(frames, 1)) && !process.waitForFinished(5)) {
            }
            ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
            kill(static_cast<pid_t>(process.processId()), signal);
            ASSERT_TRUE(process.waitForFinished(60000));
            EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "signal " << signal;
            EXPECT_EQ(process.exitCode(), signal);
            EXPECT_TRUE(process.readAllStandardError().isEmpty());

            const QStringList left =
                QDir(frames).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            ASSERT_GE(left.size(), 2) << "signal " << signal;
            for (qsizetype k = 0; k < left.size(); ++k) {
                // In order from frame-00000.png, nothing else, and each one whole.
                EXPECT_EQ(QDir(frames).filePath(left[k]), FramePath(frames, static_cast<uint64_t>(k)))
                    << "signal " << signal << " left " << left[k].toStdString();
                EXPECT_TRUE(ReadFile(QDir(frames).filePath(left[k])).endsWith(QByteArray("IEND\xae\x42\x60\x82", 8)))
                    << left[k].toStdString();
            }
            EXPECT_EQ(ReadFile(output), QByteArray("the old file"));
            EXPECT_EQ(ReadFile(animation), QByteArray("the old file"));
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("old.png"), QStringLiteral("old.webp")}));
}

// A GIF and a video are written to their temporaries as the frames come: stopped part-way,
// the run leaves neither them nor anything under their names, and old files stay.
TEST(RenderTool, StopSignalsLeaveNoPartVideo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString gif = dir.filePath(QStringLiteral("dance.gif"));
    const QString video = dir.filePath(QStringLiteral("dance.mkv"));
    {
        QFile file(video);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the old file");
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        QProcess process;
        process.start(QStringLiteral(WORMDANCE_RENDER_PATH),
                      {"--ticks", "100000", "--animation", gif, "--video", video});
        ASSERT_TRUE(process.waitForStarted(60000));
        // Stopped once both temporaries hold some of their frames.
        const auto written = [&dir] {
            const QFileInfoList parts = QDir(dir.path()).entryInfoList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
            return parts.size() == 2 && parts[0].size() > 65536 && parts[1].size() > 65536;
        };
        while (!written() && !process.waitForFinished(5)) {
        }
        ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
        kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "signal " << signal;
        EXPECT_EQ(process.exitCode(), signal);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("dance.mkv")})
            << "signal " << signal;
        EXPECT_EQ(ReadFile(video), QByteArray("the old file")) << "signal " << signal;
    }
}

// The video is refused before the run where it is one of the frames, OUTPUT or the
// animation, by name, by a link, or as the file standard output was redirected to.
TEST(RenderTool, VideoThatIsAnotherOutputIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("last.png"));
    const QString gif = dir.filePath(QStringLiteral("dance.gif"));
    const QString video = dir.filePath(QStringLiteral("dance.mkv"));
    const QString pictureLink = dir.filePath(QStringLiteral("picture.mp4"));
    const QString gifLink = dir.filePath(QStringLiteral("gif.webm"));
    const QString frames = dir.filePath(QStringLiteral("frames"));
    ASSERT_TRUE(QDir().mkpath(frames));
    ASSERT_TRUE(QFile::link(picture, pictureLink));
    ASSERT_TRUE(QFile::link(gif, gifLink));
    ASSERT_TRUE(QFile::link(video, FramePath(frames, 1)));
    {
        QFile file(video);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the old file");
    }
    const struct {
        QStringList arguments;
        QString onto;   // the file standard output is appended to; empty: a pipe
        std::string problem;
    } cases[] = {
        {{picture, "--video", pictureLink}, {},
         "'" + picture.toStdString() + "' is the video's file too: OUTPUT.png and --video must be two files."},
        {{"--animation", gif, "--video", gifLink}, {},
         "'" + gif.toStdString() + "' is the video's file too: --animation and --video must be two files."},
        {{"--frames", frames, "--video", video}, {},
         "'" + video.toStdString() + "' is one of the frames: --video must be another file."},
        {{"-", "--video", video}, video, "Standard output is the video's file too: OUTPUT.png and --video must be two files."},
        {{"--animation", "-", "--video", video}, video,
         "Standard output is the video's file too: --animation and --video must be two files."},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(QStringList{"--ticks", "1"} + c.arguments, c.onto.isEmpty() ? ToolSetup{} : AppendedTo(c.onto));
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, 2) << shown;
        EXPECT_TRUE(run.err.startsWith(QByteArray::fromStdString("wormdance-render: " + c.problem + "\n")))
            << shown << ": " << run.err.toStdString();
        EXPECT_EQ(ReadFile(video), QByteArray("the old file")) << shown;
        EXPECT_FALSE(QFile::exists(picture)) << shown;
        EXPECT_FALSE(QFile::exists(gif)) << shown;
    }
}

// The entries of `folder` whose names end in ".tmp", in every folder below it too.
QStringList TemporariesIn(const QString& folder)
{
    QStringList found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QFile::encodeName(folder).toStdString())) {
        if (entry.path().extension() == ".tmp")
            found << QString::fromStdString(entry.path().string());
    }
    return found;
}

// Past the file size limit (ulimit -f) a write fails as on a full disk, said as "File too
// large", and no temporary stays: the limit's SIGXFSZ does not end the run.
TEST(RenderTool, FileSizeLimitIsAWriteError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString output = dir.filePath(QStringLiteral("o.png"));
    const QString animation = dir.filePath(QStringLiteral("a.webp"));
    const QString frames = dir.filePath(QStringLiteral("frames"));
    ToolSetup limited;
    limited.inChild = [] {
        const rlimit fourKiB{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &fourKiB);
    };
    const struct {
        QStringList arguments;
        QString failing;   // empty: one of the frames
    } cases[] = {
        {{"--ticks", "3", output}, output},
        {{"--ticks", "3", "--animation", animation}, animation},
        {{"--ticks", "30", "--frames", frames}, {}},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(c.arguments, limited);
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, 1) << shown;
        const std::string failing = c.failing.isEmpty() ? frames.toStdString() + "/frame-" : c.failing.toStdString();
        EXPECT_TRUE(run.err.startsWith(QByteArray::fromStdString("wormdance-render: Cannot write '" + failing)))
            << shown << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith("': File too large.\n")) << shown << ": " << run.err.toStdString();
        EXPECT_EQ(TemporariesIn(dir.path()), QStringList()) << shown;
        EXPECT_FALSE(QFile::exists(output)) << shown;
        EXPECT_FALSE(QFile::exists(animation)) << shown;
    }
}

// Standard output or error closed (`>&-`) is a write error there, as cat has it, and no
// text of the program's reaches anything it opened for itself (a file, its signal pipe).
TEST(RenderTool, ClosedStandardDescriptorsAreWriteErrors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString frames = dir.filePath(QStringLiteral("frames"));
    const auto closing = [](std::vector<int> descriptors) {
        ToolSetup setup;
        setup.inChild = [descriptors] {
            for (const int descriptor : descriptors)
                close(descriptor);
        };
        return setup;
    };
    const struct {
        QStringList arguments;
        std::vector<int> closed;
        QByteArray err;
    } cases[] = {
        {{"--worms", "abc", dir.filePath(QStringLiteral("x.png"))}, {STDOUT_FILENO, STDERR_FILENO}, {}},
        {{"--bogus"}, {STDOUT_FILENO, STDERR_FILENO}, {}},
        {{"-"}, {STDIN_FILENO, STDOUT_FILENO}, "wormdance-render: Cannot write to standard output: Bad file descriptor.\n"},
        {{"--ticks", "2", "--frames", frames, "--animation", "-"}, {STDOUT_FILENO},
         "wormdance-render: Cannot write to standard output: Bad file descriptor.\n"},
        {{"--version"}, {STDOUT_FILENO}, "wormdance-render: Cannot write to standard output: Bad file descriptor.\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(c.arguments, closing(c.closed));
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, c.arguments.contains("--bogus") ? 2 : 1) << shown;
        EXPECT_EQ(run.err, c.err) << shown;
    }
    // The frames written before are whole, and nothing else is there.
    const QStringList left = QDir(frames).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(left, (QStringList{"frame-00000.png", "frame-00001.png", "frame-00002.png"}));
    for (const QString& frame : left)
        ExpectPng553(QDir(frames).filePath(frame), true);
}

// Removes `name` in the folder `parent`, and all below it, by names relative to each
// folder: a tree deeper than a path may be long.
void RemoveTree(int parent, const std::string& name)
{
    const int folder = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        if (DIR* entries = fdopendir(folder)) {
            std::vector<std::string> names;
            while (const dirent* entry = readdir(entries)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.emplace_back(entry->d_name);
            }
            for (const std::string& inner : names)
                RemoveTree(dirfd(entries), inner);
            closedir(entries);
        } else {
            close(folder);
        }
    }
    if (unlinkat(parent, name.c_str(), 0) != 0)
        unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// A relative name as long as the system takes (sixteen folders of 250 characters and a
// file, 4,080 characters) is written for OUTPUT, the animation and the frames: nothing
// the program builds from it (the temporary's name, an absolute path) may be longer.
TEST(RenderTool, NamesAsLongAsAPathMayBeAreWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string folders;
    for (int k = 0; k < 16; ++k)
        folders += std::string(248, 'd') + (k < 10 ? "0" : "") + std::to_string(k) + "/";
    const int top = open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    {
        int at = dup(top);
        for (std::size_t start = 0; start < folders.size(); start += 251) {
            const std::string folder = folders.substr(start, 250);
            ASSERT_EQ(mkdirat(at, folder.c_str(), 0755), 0) << std::strerror(errno);
            const int inner = openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(at);
            at = inner;
            ASSERT_GE(at, 0);
        }
        close(at);
    }
    const std::string output = folders + std::string(60, 'o') + ".png";
    const std::string animation = folders + std::string(59, 'a') + ".webp";
    const std::string frames = folders + "frames";
    ASSERT_EQ(output.size(), 4080u);
    ToolSetup inTheFolder;
    inTheFolder.workingDirectory = dir.path();
    const ToolRun run = RunTool({"--ticks", "2", "--frames", QFile::decodeName(frames.c_str()), "--animation",
                                 QFile::decodeName(animation.c_str()), QFile::decodeName(output.c_str())},
                                inTheFolder);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // A second run replaces the files there.
    EXPECT_EQ(RunTool({"--ticks", "1", QFile::decodeName(output.c_str())}, inTheFolder).exitCode, 0);
    const auto exists = [top](const std::string& name) { return faccessat(top, name.c_str(), F_OK, 0) == 0; };
    EXPECT_TRUE(exists(output));
    EXPECT_TRUE(exists(animation));
    EXPECT_TRUE(exists(frames + "/frame-00002.png"));
    // Nothing else beside them.
    const int deepest = openat(top, folders.substr(0, folders.size() - 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(deepest, 0);
    DIR* entries = fdopendir(deepest);
    ASSERT_NE(entries, nullptr);
    std::vector<std::string> names;
    while (const dirent* entry = readdir(entries))
        names.emplace_back(entry->d_name);
    closedir(entries);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", std::string(59, 'a') + ".webp", "frames",
                                               std::string(60, 'o') + ".png"}));
    RemoveTree(top, folders.substr(0, 250));
    close(top);
}

// An OUTPUT or animation that cannot be written is told before the run, which may be
// long, has painted or written anything; a WORMDANCE_THREADS that is ignored is warned of.
TEST(RenderTool, WhatCannotBeWrittenIsToldBeforeTheRun)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString frames = dir.filePath(QStringLiteral("frames"));
    const QString file = dir.filePath(QStringLiteral("a-file"));
    {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    const QString folder = dir.filePath(QStringLiteral("a-folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString missing = dir.filePath(QStringLiteral("missing/out.png"));
    const QString missingAnimation = dir.filePath(QStringLiteral("missing/out.webp"));
    const QString underAFile = file + QStringLiteral("/out.png");
    const struct {
        QStringList arguments;
        QString name;
        const char* reason;
    } cases[] = {
        {{missing}, missing, "No such file or directory"},
        {{"--animation", missingAnimation, "-"}, missingAnimation, "No such file or directory"},
        {{"--video", missing + ".mkv"}, missing + ".mkv", "No such file or directory"},
        {{"--animation", folder + ".gif", "--video", file + "/v.mp4"}, file + "/v.mp4", "Not a directory"},
        {{underAFile}, underAFile, "Not a directory"},
        {{folder}, folder, "Filename refers to a directory"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(QStringList{"--ticks", "3000", "--frames", frames} + c.arguments);
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, 1) << shown;
        EXPECT_EQ(run.err.toStdString(), "wormdance-render: Cannot write '" + c.name.toStdString() + "': " + c.reason + ".\n")
            << shown;
        EXPECT_TRUE(run.out.isEmpty()) << shown;
        EXPECT_FALSE(QFile::exists(frames)) << shown;
    }

    const QString output = dir.filePath(QStringLiteral("out.png"));
    for (const char* setting : {"0", "65", "abc", "2x"}) {
        const ToolRun run = RunTool({output}, Threads(setting));
        EXPECT_EQ(run.exitCode, 0) << setting;
        EXPECT_EQ(run.err.toStdString(), std::string("wormdance-render: warning: WORMDANCE_THREADS must be a whole number "
                                                     "from 1 to 64, not '") + setting + "'; it is ignored.\n");
    }
    EXPECT_EQ(RunTool({output}, Threads("3")).err, QByteArray());
}

// Names are the file system's bytes, whatever the locale makes of them: a name that is not
// UTF-8 is written under that very name, for OUTPUT and for the frames' folder.
TEST(RenderTool, NamesThatAreNotUtf8AreWrittenAsGiven)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    const std::string output = folder + "/caf\xe9.png";           // Latin-1
    const std::string frames = folder + "/frames-\xff\xfe";
    std::vector<std::string> arguments{WORMDANCE_RENDER_PATH, "--ticks", "1", "--frames", frames, output};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    struct stat written {};
    EXPECT_EQ(stat(output.c_str(), &written), 0) << "no file under the name given";
    EXPECT_EQ(stat((frames + "/frame-00001.png").c_str(), &written), 0) << "no frames under the folder given";
    // Nothing else, under the names the locale would have made of them.
    const std::filesystem::directory_iterator entries(folder);
    EXPECT_EQ(std::distance(entries, std::filesystem::directory_iterator()), 2);
}

// A reader that went away is a failed write, said as such, not a death by SIGPIPE.
TEST(RenderTool, ClosedPipeIsAWriteError)
{
    ToolSetup closedPipe;
    closedPipe.inChild = [] {
        int ends[2];
        if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0)
            _exit(99);
        close(ends[0]);
        close(ends[1]);
    };
    for (const QStringList& arguments : {QStringList{"--ticks", "5", "-"}, QStringList{"--ticks", "1", "--animation", "-"}}) {
        const ToolRun run = RunTool(arguments, closedPipe);
        EXPECT_EQ(run.exitCode, 1) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.err, QByteArray("wormdance-render: Cannot write to standard output: Broken pipe.\n"));
    }
}

// Binary data would garble a terminal: a terminal as standard output ("-", /dev/stdout),
// named (/dev/pts/N, /dev/tty) or under a frame's name is refused before the run, as gzip
// refuses "-" there; a file, /dev/null or a FIFO named beside it is written as ever.
TEST(RenderTool, TerminalGetsNoPictureData)
{
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const std::string side = ptsname(terminal);
    // Held open, so that the terminal stays up between the runs.
    const int held = open(side.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    // The program in a session of its own whose controlling terminal (/dev/tty) is the
    // terminal, which is also its standard output or not.
    const auto onTerminal = [side](bool standardOutput) {
        ToolSetup setup;
        setup.inChild = [side, standardOutput] {
            if (setsid() < 0)
                _exit(99);
            const int descriptor = open(side.c_str(), O_RDWR);
            if (descriptor < 0 || (standardOutput && dup2(descriptor, STDOUT_FILENO) < 0))
                _exit(99);
            close(descriptor);
        };
        return setup;
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("out.png"));
    // Frames whose second one is a link to the terminal.
    QTemporaryDir linked;
    ASSERT_TRUE(linked.isValid());
    const QString frames = linked.filePath(QStringLiteral("frames"));
    ASSERT_TRUE(QDir().mkpath(frames));
    ASSERT_EQ(symlink(side.c_str(), QFile::encodeName(FramePath(frames, 1)).constData()), 0);

    const QString named = QString::fromStdString(side);
    const struct {
        QStringList arguments;
        bool standardOutput;
    } refused[] = {
        {{"-"}, true},
        {{"--animation", "-"}, true},
        {{"--animation", "-", file}, true},
        {{"--frames", dir.path(), "-"}, true},
        {{"/dev/stdout"}, true},
        {{"--animation", "/dev/stdout", file}, true},
        {{named}, false},
        {{"/dev/tty"}, false},
        {{"--animation", "/dev/tty", file}, false},
        {{"--ticks", "2", "--frames", frames, file}, false},
    };
    for (const auto& c : refused) {
        // Small, so that a terminal nobody reads could take it whole.
        const ToolRun run = RunTool(QStringList{"--size", "16x16"} + c.arguments, onTerminal(c.standardOutput));
        EXPECT_EQ(run.exitCode, 2) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.err, QByteArray("wormdance-render: Refusing to write binary data to a terminal; redirect standard "
                                      "output or name a file.\nUsage: wormdance-render [options] OUTPUT.png\n"
                                      "Try 'wormdance-render --help' for more information.\n"))
            << c.arguments.join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(file));
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_EQ(QDir(frames).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("frame-00001.png")});
    char shown[64];
    EXPECT_LE(read(terminal, shown, sizeof shown), 0) << "the terminal got data";

    // A FIFO with its reader, which takes a small picture whole.
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int reader = open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const QString& output : {file, QStringLiteral("/dev/null"), fifo}) {
        const ToolRun run = RunTool({"--size", "16x16", output}, onTerminal(true));
        EXPECT_EQ(run.exitCode, 0) << output.toStdString() << ": " << run.err.toStdString();
    }
    EXPECT_TRUE(ReadFile(file).startsWith("\x89PNG\r\n\x1a\n"));
    char piped[8] = {};
    EXPECT_EQ(read(reader, piped, sizeof piped), 8);
    EXPECT_EQ(QByteArray(piped, 8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    close(reader);
    close(held);
    close(terminal);
}

// An OUTPUT or animation that is one of the run's frames would replace it: refused before
// the run, under whatever name the frame is given, and the frames stay as they were; so is
// "-" while standard output is one (the frame put in place would leave the picture in a
// file no name leads to). A name beyond the run's frames, or not a frame's, is written as
// ever, and so is "-" to a pipe, /dev/null or another file.
TEST(RenderTool, OutputAmongTheFramesIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString frames = dir.filePath(QStringLiteral("frames"));
    ASSERT_TRUE(QDir().mkpath(frames));
    const QString earlier = FramePath(frames, 2);
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an earlier frame");
    }
    const QString folderLink = dir.filePath(QStringLiteral("linked"));
    const QString frameLink = dir.filePath(QStringLiteral("last.png"));
    const QString animationLink = dir.filePath(QStringLiteral("dance.webp"));
    ASSERT_TRUE(QFile::link(frames, folderLink));
    ASSERT_TRUE(QFile::link(earlier, frameLink));
    ASSERT_TRUE(QFile::link(earlier, animationLink));
    const QString linkToComing = dir.filePath(QStringLiteral("coming.png"));   // to a frame not written yet
    ASSERT_TRUE(QFile::link(FramePath(frames, 1), linkToComing));
    const QString unmade = dir.filePath(QStringLiteral("unmade"));
    // Frames that lead to an OUTPUT or animation elsewhere, there or not yet made.
    const QString linkedFrames = dir.filePath(QStringLiteral("linked-frames"));
    ASSERT_TRUE(QDir().mkpath(linkedFrames));
    const QString outside = dir.filePath(QStringLiteral("out.png"));
    const QString outsideAnimation = dir.filePath(QStringLiteral("out.webp"));
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the old picture");
    }
    ASSERT_EQ(symlink("../out.png", QFile::encodeName(FramePath(linkedFrames, 2)).constData()), 0);
    ASSERT_EQ(symlink("../out.webp", QFile::encodeName(FramePath(linkedFrames, 3)).constData()), 0);
    const QString output = QStringLiteral("OUTPUT.png");
    const QString animation = QStringLiteral("--animation");
    const struct {
        QStringList arguments;
        QString name;   // the one refused; empty: standard output
        QString as;     // what it is refused as
        QString onto = {};   // the file standard output is appended to; empty: a pipe
    } cases[] = {
        {{"--frames", frames, FramePath(frames, 0)}, FramePath(frames, 0), output},
        {{"--frames", frames + "/", frames + "/./frame-00003.png"}, frames + "/./frame-00003.png", output},
        {{"--frames", folderLink, earlier}, earlier, output},
        {{"--frames", frames, frameLink}, frameLink, output},
        {{"--frames", frames, linkToComing}, linkToComing, output},
        {{"--frames", frames, "--animation", animationLink}, animationLink, animation},
        {{"--frames", unmade, FramePath(unmade, 1)}, FramePath(unmade, 1), output},
        {{"--frames", frames, "-"}, {}, output, earlier},
        {{"--frames", folderLink, "-"}, {}, output, frameLink},
        {{"--frames", frames, "--animation", "-"}, {}, animation, earlier},
        {{"--frames", linkedFrames, outside}, outside, output},
        {{"--frames", linkedFrames, "--animation", outsideAnimation}, outsideAnimation, animation},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(QStringList{"--ticks", "3"} + c.arguments, c.onto.isEmpty() ? ToolSetup{} : AppendedTo(c.onto));
        const std::string shown = c.arguments.join(' ').toStdString() + (c.onto.isEmpty() ? "" : " >> " + c.onto.toStdString());
        const std::string refused = c.name.isEmpty() ? "Standard output" : "'" + c.name.toStdString() + "'";
        EXPECT_EQ(run.exitCode, 2) << shown;
        EXPECT_EQ(run.err.toStdString(), "wormdance-render: " + refused + " is one of the frames: " + c.as.toStdString() +
                                             " must be another file.\nUsage: wormdance-render [options] OUTPUT.png\n"
                                             "Try 'wormdance-render --help' for more information.\n")
            << shown;
        EXPECT_EQ(QDir(frames).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("frame-00002.png")})
            << shown;
        EXPECT_EQ(ReadFile(earlier), QByteArray("an earlier frame")) << shown;
        EXPECT_FALSE(QFile::exists(unmade)) << shown;
        EXPECT_EQ(ReadFile(outside), QByteArray("the old picture")) << shown;
        EXPECT_FALSE(QFile::exists(outsideAnimation)) << shown;
        EXPECT_EQ(QDir(linkedFrames).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("frame-00002.png"), QStringLiteral("frame-00003.png")}))
            << shown;
    }

    for (const QString& written : {FramePath(unmade, 2), QDir(unmade).filePath(QStringLiteral("frame-1.png"))}) {
        const ToolRun run = RunTool({"--ticks", "1", "--frames", unmade, written});
        EXPECT_EQ(run.exitCode, 0) << written.toStdString() << ": " << run.err.toStdString();
        ExpectRgbPng553(written);
        ExpectPng553(FramePath(unmade, 1), true);
    }
    const QString beyond = FramePath(unmade, 3);
    for (const QString& onto : {QString(), QStringLiteral("/dev/null"), beyond}) {
        const ToolRun run = RunTool({"--ticks", "1", "--frames", unmade, "-"}, onto.isEmpty() ? ToolSetup{} : AppendedTo(onto));
        EXPECT_EQ(run.exitCode, 0) << "- >> " << onto.toStdString() << ": " << run.err.toStdString();
        EXPECT_EQ(onto.isEmpty(), run.out.startsWith("\x89PNG\r\n\x1a\n")) << onto.toStdString();
    }
    ExpectRgbPng553(beyond);
}

// OUTPUT and the animation leading to one file, which the one written last would
// replace, are refused before the run, and so is "-" while standard output is the
// animation's file; a device both may share.
TEST(RenderTool, OutputThatIsTheAnimationIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("dance"));   // no suffix: written as named
    const QString picture = dir.filePath(QStringLiteral("last.png"));
    const QString link = dir.filePath(QStringLiteral("dance.webp"));
    ASSERT_TRUE(QFile::link(picture, link));
    const QString old = dir.filePath(QStringLiteral("old.webp"));
    const QString oldPicture = dir.filePath(QStringLiteral("old.png"));
    for (const QString& path : {old, oldPicture}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the old file");
    }
    const QString oldLink = dir.filePath(QStringLiteral("old-link.webp"));
    ASSERT_TRUE(QFile::link(old, oldLink));
    const struct {
        QString output;
        QString animation;
        QString onto;   // the file standard output is appended to; empty: a pipe
    } cases[] = {
        {plain, plain, {}},
        {picture, link, {}},
        {QStringLiteral("-"), old, old},
        {QStringLiteral("-"), oldLink, old},
        {oldPicture, QStringLiteral("-"), oldPicture},
    };
    for (const auto& c : cases) {
        const ToolRun run =
            RunTool({"--ticks", "1", c.output, "--animation", c.animation}, c.onto.isEmpty() ? ToolSetup{} : AppendedTo(c.onto));
        const std::string shown = (c.output + " " + c.animation).toStdString() + (c.onto.isEmpty() ? "" : " >> " + c.onto.toStdString());
        const std::string refused = c.output == "-" ? "Standard output" : "'" + c.output.toStdString() + "'";
        EXPECT_EQ(run.exitCode, 2) << shown;
        EXPECT_EQ(run.err.toStdString(), "wormdance-render: " + refused +
                                             " is the animation's file too: OUTPUT.png and --animation must be two "
                                             "files.\nUsage: wormdance-render [options] OUTPUT.png\n"
                                             "Try 'wormdance-render --help' for more information.\n")
            << shown;
        if (c.onto.isEmpty()) {
            EXPECT_FALSE(QFile::exists(c.output)) << shown;
        }
    }
    for (const QString& path : {old, oldPicture})
        EXPECT_EQ(ReadFile(path), QByteArray("the old file")) << path.toStdString();
    const ToolRun both = RunTool({"--ticks", "1", "/dev/null", "--animation", "/dev/null"});
    EXPECT_EQ(both.exitCode, 0) << both.err.toStdString();
    const ToolRun elsewhere = RunTool({"--ticks", "1", "-", "--animation", plain}, AppendedTo(picture));
    EXPECT_EQ(elsewhere.exitCode, 0) << elsewhere.err.toStdString();
    ExpectRgbPng553(picture);
}

// As cp refuses them: an OUTPUT or a frame the user may not write, also in a folder that
// would let it be replaced. Each stays as it was.
TEST(RenderTool, WriteProtectedFilesAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("users"));
    const QString frames = QDir(folder).filePath(QStringLiteral("frames"));
    ASSERT_TRUE(QDir().mkpath(frames));
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    for (const QString& own : {folder, frames})
        ASSERT_EQ(chown(QFile::encodeName(own).constData(), OrdinaryUser(), OrdinaryGroup()), 0);
    const ReachableCopy renderer(WORMDANCE_RENDER_PATH);
    ASSERT_FALSE(renderer.Path().empty());
    const struct {
        QString path;
        bool rootsOwn;
        mode_t mode;
        QStringList arguments;
    } cases[] = {
        {QDir(folder).filePath(QStringLiteral("read-only.png")), false, 0444, {}},
        {QDir(folder).filePath(QStringLiteral("roots.png")), true, 0644, {}},
        {FramePath(frames, 0), false, 0444, {"--frames", frames}},
    };
    for (const auto& c : cases) {
        if (c.rootsOwn && !StartedAsRoot()) {
            std::cout << "[   NOTE   ] a file of root's is left out: the test is not started as root\n";
            continue;
        }
        {
            QFile file(c.path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("the old file");
        }
        const QByteArray name = QFile::encodeName(c.path);
        if (!c.rootsOwn) {
            ASSERT_EQ(chown(name.constData(), OrdinaryUser(), OrdinaryGroup()), 0);
        }
        ASSERT_EQ(chmod(name.constData(), c.mode), 0);
        const QStringList arguments = c.arguments.isEmpty() ? QStringList{"--ticks", "1", c.path} : c.arguments;
        const ToolRun run = RunTool(arguments, AsOrdinaryUser(renderer));
        EXPECT_EQ(run.exitCode, 1) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.err.toStdString(), "wormdance-render: Cannot write '" + c.path.toStdString() + "': Permission denied.\n");
        EXPECT_EQ(ReadFile(c.path), QByteArray("the old file"));
        EXPECT_EQ(Status(c.path).st_mode & 07777, c.mode);
        QFile::remove(c.path);
    }
    EXPECT_TRUE(QDir(frames).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("frames")});
}
