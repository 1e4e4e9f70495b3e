// wormdance-render's --size and --seed: pictures of any shape that the grid covers, from
// its centre; the seed that reproduces a dance; and what either option refuses.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "address_space_limit.h"
#include "picture_files/png_encoding.h"
#include "render_tool_qt.h"
#include "tools/render_command_line.h"
#include "tools/render_job.h"
#include "webp_frames.h"

namespace {

// Exercises picture sizes and seeds at three levels: the tool as a separate process, a render job
// run inside the test, and the argument parser alone. Process runs compare whole image files or
// put a memory limit on the child only; in-process jobs give direct access to pixels, which are
// checked against the grid computed from width, height and Pixel size. Both colour constants are
// opaque 32-bit values, so they compare directly with a picture's pixels.
constexpr QRgb kStartCell = 0xFFB2FF66;   // 1.0 on the green ramp: (178, 255, 102)
constexpr QRgb kWhite = 0xFFFFFFFF;

// The tool run as a fresh process; its picture, or a null image when it failed.
QImage Render(const QStringList& arguments, const QString& output)
{
    QProcess process;
    process.start(QStringLiteral(WORMDANCE_RENDER_PATH), arguments + QStringList{output});
    EXPECT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << arguments.join(' ').toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    // A PNG may load in another pixel format, and images of different formats do not compare
    // equal; one common format makes == a comparison of pictures. A file that did not load stays a
    // null image.
    return QImage(output).convertToFormat(QImage::Format_RGB32);
}

RenderJob Job(int width, int height, const char* side = "5")
{
    RenderJob job;
    job.width = width;
    job.height = height;
    job.fields.side = side;
    job.seed = 1;   // the program's own start, whatever ran before in this process
    return job;
}

} // namespace

TEST(RenderSize, TheDefaultSizeAndSeedAreTheProgramsOwn)
{
    QTemporaryDir dir;
    const QImage plain = Render({"--ticks", "3"}, dir.filePath("plain.png"));
    EXPECT_EQ(plain.size(), QSize(553, 553));
    EXPECT_EQ(Render({"--ticks", "3", "--size", "553x553", "--seed", "1"}, dir.filePath("given.png")), plain);
    const QImage seven = Render({"--ticks", "3", "--seed", "7"}, dir.filePath("seven.png"));
    // Without this check a seed that was read but ignored would pass, since the repeated run below
    // would match just the same.
    EXPECT_NE(seven, plain);
    EXPECT_EQ(Render({"--ticks", "3", "--seed", "7"}, dir.filePath("again.png")), seven);
}

// The grid is the width and the height div the Pixel size, with the start cell at the
// picture's centre; only the strip beyond whole cells stays white.
TEST(RenderSize, TheGridCoversAPictureOfAnyShape)
{
    const struct {
        int width, height;
        const char* side;
    } cases[] = {{300, 200, "5"}, {200, 300, "5"}, {302, 203, "5"}, {1280, 800, "1"}, {7, 553, "7"}};
    for (const auto& c : cases) {
        const PixelPicture picture = RunRenderJob(Job(c.width, c.height, c.side));
        const int side = std::atoi(c.side);
        const std::string shown = std::to_string(c.width) + " x " + std::to_string(c.height);
        ASSERT_EQ(picture.width, c.width) << shown;
        ASSERT_EQ(picture.height, c.height) << shown;
        // Integer division drops the partial cells: 302 x 203 at Pixel size 5 gives 60 x 40 cells
        // covering 300 x 200, so 2 columns at the right and 3 rows at the bottom stay white.
        const int rows = c.width / side;   // along x
        const int cols = c.height / side;  // along y
        // Halving comes before scaling, so the result is a cell's corner: 300 x 200 at 5 gives
        // (150, 100), and 7 x 553 at 7, with a single row, gives (0, 273).
        EXPECT_EQ(picture.Pixel(rows / 2 * side, cols / 2 * side), kStartCell) << shown;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const bool covered = x < rows * side && y < cols * side;
                // Checked both ways: a white pixel inside the grid fails as well as a painted one
                // in the strip. This relies on no cell reaching the white end of the green ramp,
                // which the start cell's 1.0 does not.
                ASSERT_EQ(picture.Pixel(x, y) == kWhite, !covered) << shown << " at " << x << "," << y;
            }
        }
    }
}

TEST(RenderSize, FramesAndTheAnimationFollowTheSize)
{
    QTemporaryDir dir;
    RenderJob job = Job(120, 70);
    job.ticks = 2;
    job.framesDir = dir.filePath("frames").toStdString();
    job.animation = dir.filePath("run.webp").toStdString();
    const PixelPicture last = RunRenderJob(job);
    // Two ticks make three frames, 0 to 2, because the picture before the first tick is a frame
    // too.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QImage(QString::fromStdString(FramePath(job.framesDir, i))).size(), QSize(120, 70)) << i;
    QFile file(QString::fromStdString(job.animation));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const DecodedAnimation animation = DecodeAnimation(file.readAll());
    ASSERT_TRUE(animation.valid);
    EXPECT_EQ(QSize(animation.width, animation.height), QSize(120, 70));
    // Must stop the test on failure: back() below needs at least one frame.
    ASSERT_EQ(animation.frames.size(), 3u);
    const QImage shown = animation.frames.back().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(last.width, last.height));
    // The animation has to keep the last picture exactly, so a lossy encoding would fail here.
    for (int y = 0; y < last.height; ++y) {
        for (int x = 0; x < last.width; ++x)
            ASSERT_EQ(shown.pixel(x, y), last.Pixel(x, y)) << x << "," << y;
    }
}

// A run of one picture paints it only as it is encoded, band by band: the same file as its
// whole picture's, whatever its shape, Pixel size, strips and number of bands.
TEST(RenderSize, ThePictureEncodedAsItIsPaintedIsTheWholeOne)
{
    const struct {
        int width, height;
        const char* side;
        const char* worms;
        uint64_t ticks;
        bool white = false;
    } cases[] = {{553, 553, "5", "1", 0},      {302, 203, "5", "3", 8},    {7, 553, "7", "1", 2},
                 {1280, 800, "1", "16", 20},   {2003, 1501, "7", "5", 30}, {3840, 2160, "5", "1", 100},
                 {1000, 3000, "553", "2", 3},  {999, 3000, "13", "0", 1},  {1200, 900, "2", "300", 6, true}};
    for (const auto& c : cases) {
        RenderJob job = Job(c.width, c.height, c.side);
        job.fields.nWorms = c.worms;
        job.ticks = c.ticks;
        job.options.white = c.white;
        const PixelPicture picture = RunRenderJob(job);
        for (const int threads : {1, 2, 4}) {
            EXPECT_TRUE(RunRenderJobPng(job, {}, threads) == EncodeRgbPng(picture, threads))
                << c.width << " x " << c.height << ", Pixel size " << c.side << ", " << threads << " threads";
        }
    }
}

TEST(RenderSize, TheLargestPictureIsPainted)
{
    const PixelPicture picture = RunRenderJob(Job(kLargestWidth, kLargestHeight));
    // Literal numbers pin the limits themselves; changing either constant fails here. The centre
    // works out at (3840, 2160).
    ASSERT_EQ(picture.width, 7680);
    ASSERT_EQ(picture.height, 4320);
    EXPECT_EQ(picture.Pixel(7680 / 5 / 2 * 5, 4320 / 5 / 2 * 5), kStartCell);
}

// The frames on their way to their files are copies of the picture, as many as the
// workers that fit: the largest picture's frames under 1.5 GB of address space, where
// eight workers' would not fit.
TEST(RenderSize, FramesOfTheLargestPictureFitTheMemory)
{
    if (!kAddressSpaceLimitWorks)
        GTEST_SKIP() << "sanitizers cannot run under an address-space limit";
    QTemporaryDir dir;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Asks for eight workers whatever the machine has. At four bytes a pixel one frame is 7680 *
    // 4320 * 4 = 132,710,400 bytes, so eight copies alone would take about 1.06 GB of the 1.5 GB.
    environment.insert(QStringLiteral("WORMDANCE_THREADS"), QStringLiteral("8"));
    process.setProcessEnvironment(environment);
    // Runs in the child before the program starts, so the limit binds the tool and not the test
    // process.
    process.setChildProcessModifier([] {
        const rlimit space{1500000000, 1500000000};
        setrlimit(RLIMIT_AS, &space);
    });
    process.start(QStringLiteral(WORMDANCE_RENDER_PATH),
                  {"--size", "7680x4320", "--ticks", "8", "--frames", dir.filePath("frames")});
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Frame 8 is the last of nine, so its full size shows that the run got to its end.
    EXPECT_EQ(QImage(FramePath(dir.filePath("frames"), 8)).size(), QSize(7680, 4320));
}

TEST(RenderSize, SizesAndSeedsOutOfRangeAreRefused)
{
    const struct {
        QStringList arguments;
        bool usable;
    } cases[] = {
        {{"--size", "1x1"}, true},
        {{"--size", "7680x4320"}, true},
        {{"--size", "0553x0553"}, true},
        {{"--size", "7681x10"}, false},
        {{"--size", "10x4321"}, false},
        {{"--size", "0x10"}, false},
        {{"--size", "10"}, false},
        {{"--size", "10x10x10"}, false},
        {{"--size", "-5x5"}, false},
        {{"--size", " 5x5"}, false},
        {{"--size", "5X5"}, false},
        {{"--size", "axb"}, false},
        {{"--seed", "0"}, true},
        {{"--seed", "4294967295"}, true},
        {{"--seed", "4294967296"}, false},
        {{"--seed", "-1"}, false},
        {{"--seed", "random"}, true},
        {{"--seed", ""}, false},
    };
    for (const auto& c : cases) {
        const ParsedArguments parsed = ParseArguments(QStringList{"wormdance-render"} + c.arguments
                                                      + QStringList{"out.png"});
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.outcome == ParsedArguments::Outcome::Run, c.usable) << shown;
        if (!c.usable) {
            EXPECT_NE(parsed.problem.find(c.arguments.first().toStdString()), std::string::npos)
                << shown << ": " << parsed.problem;
        }
    }
}
