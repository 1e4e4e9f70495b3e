// The renderer's videos and GIFs, decoded again by the libraries' own decoders and set
// beside the run's PNG frames: frame count, frame rate or delays, size and pixels.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "picture_files/gif_animation.h"
#include "picture_files/video_file.h"
#include "render_tool_qt.h"
#include "tools/render_job.h"
#include "video_frames.h"

namespace {

// The run's frames as written: 8-bit red, green, blue.
RgbFrame PngFrame(const QString& path)
{
    return RgbFrameOf(QImage(path));
}

int RunRenderer(const QStringList& arguments, QByteArray& err)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral(WORMDANCE_RENDER_PATH), arguments);
    EXPECT_TRUE(process.waitForFinished(120000)) << arguments.join(' ').toStdString();
    err = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

// Each kind of file, of an odd and an even size, at two Intervals: decoded, it has every
// painted picture in order, shown for the Interval; the lossless ones exactly, the lossy
// ones close to it, padded with black to the even size their codec needs.
TEST(VideoOutputs, EachFileDecodesToTheRunsFrames)
{
    const struct {
        const char* file;
        const char* size;
        const char* interval;
        int storedWidth;
        int storedHeight;
        // INFINITY: exact. 4:2:0 halves the colour's resolution: at Pixel size 3 that alone
        // leaves 31 to 37 dB here, and the encoders lose about 1 dB more.
        double leastPsnr;
        AVRational frameRate;   // as the container tells it; {0, 1}: not told exactly
    } cases[] = {
        {"dance.mp4", "553x553", "50", 554, 554, 28, {20, 1}},
        {"dance.mp4", "320x240", "70", 320, 240, 28, {100, 7}},
        {"dance.webm", "553x553", "50", 554, 554, 28, {20, 1}},
        {"dance.webm", "301x200", "40", 302, 200, 28, {25, 1}},
        {"dance.mkv", "553x553", "50", 553, 553, INFINITY, {20, 1}},
        {"dance.mkv", "301x201", "33", 301, 201, INFINITY, {0, 1}},   // Matroska times a frame in ms
        {"dance.gif", "553x553", "50", 553, 553, INFINITY, {}},
        {"dance.gif", "301x201", "25", 301, 201, INFINITY, {}},
    };
    constexpr int kFrames = 12;
    for (const auto& c : cases) {
        const std::string shown = std::string(c.file) + " " + c.size + " every " + c.interval + " ms";
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString frames = dir.filePath(QStringLiteral("frames"));
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        const bool gif = file.endsWith(QStringLiteral(".gif"));
        QByteArray err;
        ASSERT_EQ(RunRenderer({"--worms", "4", "--pixel-size", "3", "--fade", "1.2", "--ticks", QString::number(kFrames - 1),
                               "--size", c.size, "--interval", c.interval, "--frames", frames,
                               gif ? "--animation" : "--video", file},
                              err),
                  0)
            << shown << ": " << err.toStdString();
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{QString::fromLatin1(c.file), QStringLiteral("frames")}))
            << shown;
        const QImage first(FramePath(frames, 0));
        const int width = first.width();
        const int height = first.height();

        std::vector<RgbFrame> decoded;
        if (gif) {
            const DecodedGif animation = DecodeGif(file.toStdString());
            ASSERT_TRUE(animation.valid) << shown;
            EXPECT_TRUE(animation.loops) << shown;
            EXPECT_EQ(animation.width, c.storedWidth) << shown;
            EXPECT_EQ(animation.height, c.storedHeight) << shown;
            std::vector<int> delays;
            for (uint64_t k = 0; k < kFrames; ++k)
                delays.push_back(GifAnimation::DelayCentiseconds(k, std::stoi(c.interval)));
            EXPECT_EQ(animation.delays, delays) << shown;
            decoded = animation.frames;
        } else {
            const DecodedVideo video = DecodeVideo(file.toStdString());
            ASSERT_TRUE(video.valid) << shown;
            EXPECT_EQ(video.width, c.storedWidth) << shown;
            EXPECT_EQ(video.height, c.storedHeight) << shown;
            if (c.frameRate.num != 0) {
                EXPECT_EQ(av_cmp_q(video.frameRate, c.frameRate), 0)
                    << shown << ": " << video.frameRate.num << "/" << video.frameRate.den;
            }
            std::vector<int64_t> times;
            for (int64_t k = 0; k < kFrames; ++k)
                times.push_back(k * std::stoi(c.interval));
            EXPECT_EQ(video.milliseconds, times) << shown;
            EXPECT_NEAR(video.seconds, kFrames * std::stoi(c.interval) / 1000.0, 0.002) << shown;
            EXPECT_EQ(video.pixelFormat, c.leastPsnr == INFINITY ? "bgr0" : "yuv420p") << shown;
            decoded = video.frames;
        }
        ASSERT_EQ(decoded.size(), std::size_t{kFrames}) << shown;
        for (std::size_t k = 0; k < decoded.size(); ++k) {
            int padding = 0;
            const RgbFrame picture = Cropped(decoded[k], c.storedWidth, c.storedHeight, width, height, padding);
            const RgbFrame expected = PngFrame(FramePath(frames, k));
            if (gif && Colours(expected) > 256) {
                // More colours than a GIF's table holds: 256 of them chosen.
                EXPECT_GE(Psnr(picture, expected), 35) << shown << ": frame " << k;
            } else if (c.leastPsnr == INFINITY) {
                ASSERT_EQ(picture, expected) << shown << ": frame " << k;
            } else {
                EXPECT_GE(Psnr(picture, expected), c.leastPsnr) << shown << ": frame " << k;
                EXPECT_LE(padding, 40) << shown << ": frame " << k << "'s padding is not black";
            }
        }
    }
}

// Each delay is the Interval rounded down or up to GIF's hundredths, and the delays add up
// to the run's time within 5 ms however long it runs.
TEST(VideoOutputs, GifDelaysKeepTheRunsTime)
{
    for (const int interval : {20, 25, 33, 50, 55, 99, 1234, GifAnimation::kLongestFrame}) {
        uint64_t total = 0;
        for (uint64_t k = 0; k < 1000; ++k) {
            const int delay = GifAnimation::DelayCentiseconds(k, interval);
            EXPECT_TRUE(delay == interval / 10 || delay == (interval + 9) / 10) << interval << " ms, frame " << k;
            EXPECT_LE(delay, 65535);
            total += static_cast<uint64_t>(delay);
            EXPECT_LE(std::llabs(static_cast<long long>(total * 10) - static_cast<long long>((k + 1) * interval)), 5)
                << interval << " ms, frame " << k;
        }
    }
    EXPECT_EQ(GifAnimation::DelayCentiseconds(0, 25), 3);   // 25 ms ends at 3 hundredths (halves up)
    EXPECT_EQ(GifAnimation::DelayCentiseconds(1, 25), 2);   // 50 ms at 5
}

// A picture of more colours than a GIF's table holds gets 256 chosen ones; one of fewer
// keeps its own, exactly.
TEST(VideoOutputs, GifFramesKeepTheirColoursWhereATableHoldsThem)
{
    PixelPicture picture{40, 30, std::vector<uint32_t>(40 * 30)};
    for (std::size_t k = 0; k < picture.pixels.size(); ++k)
        picture.pixels[k] = 0xFF000000u | static_cast<uint32_t>(k * 0x010203u);
    const GifFrame many = IndexGifFrame(picture);
    EXPECT_EQ(many.colours.size(), 256u * 3);
    EXPECT_EQ(many.indices.size(), picture.pixels.size());

    for (std::size_t k = 0; k < picture.pixels.size(); ++k)
        picture.pixels[k] = 0xFF000000u | static_cast<uint32_t>((k % 256) << 8);
    const GifFrame ramp = IndexGifFrame(picture);
    ASSERT_EQ(ramp.colours.size(), 256u * 3);
    for (std::size_t k = 0; k < picture.pixels.size(); ++k) {
        const std::size_t index = ramp.indices[k];
        ASSERT_EQ(ramp.colours[index * 3 + 1], k % 256);
        ASSERT_EQ(ramp.colours[index * 3], 0);
        ASSERT_EQ(ramp.colours[index * 3 + 2], 0);
    }
    const PixelPicture three{3, 1, {0xFF000000u, 0xFFFFFFFFu, 0xFF00FF00u}};
    EXPECT_EQ(IndexGifFrame(three).colours.size(), 4u * 3);   // a power of two
}

// A GIF or a video in the folder the frames' folder makes (or one above it) is written
// there: the folders are made before the file is started.
TEST(VideoOutputs, FilesInTheFoldersTheRunMakesAreWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString frames = dir.filePath(QStringLiteral("out/frames"));
    const QString gif = dir.filePath(QStringLiteral("out/dance.gif"));
    const QString video = dir.filePath(QStringLiteral("out/frames/dance.mkv"));
    QByteArray err;
    ASSERT_EQ(RunRenderer({"--ticks", "2", "--frames", frames, "--animation", gif, "--video", video}, err), 0)
        << err.toStdString();
    EXPECT_EQ(DecodeGif(gif.toStdString()).frames.size(), 3u);
    EXPECT_EQ(DecodeVideo(video.toStdString()).frames.size(), 3u);
    EXPECT_TRUE(QFile::exists(FramePath(frames, 2)));
}

// Written in place, where it cannot seek back (a FIFO), an MP4 comes in fragments and a
// Matroska file without its index: both play from the first byte to the last.
TEST(VideoOutputs, VideosThroughAFifoPlay)
{
    for (const char* name : {"pipe.mp4", "pipe.mkv"}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString fifo = dir.filePath(QString::fromLatin1(name));
        ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString copy = dir.filePath(QStringLiteral("copy-") + QString::fromLatin1(name));
        QProcess reader;
        reader.setStandardOutputFile(copy);
        reader.start(QStringLiteral("cat"), {fifo});
        ASSERT_TRUE(reader.waitForStarted(60000));
        QByteArray err;
        ASSERT_EQ(RunRenderer({"--ticks", "9", "--size", "64x48", "--video", fifo}, err), 0) << name << ": " << err.toStdString();
        ASSERT_TRUE(reader.waitForFinished(60000));
        const DecodedVideo video = DecodeVideo(copy.toStdString());
        EXPECT_TRUE(video.valid) << name;
        EXPECT_EQ(video.frames.size(), 10u) << name;
        EXPECT_EQ(video.width, 64) << name;
    }
}
