// The picture's file formats: the PNG of the renderer (its picture and frames) and the
// window, and the renderer's animated WebP. Each gives back exactly the pixels it was given, and
// none starts a thread.

#include <gtest/gtest.h>

#include <cstring>

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QPoint>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "address_space_limit.h"
#include "picture_files/png_encoding.h"
#include "picture_files/webp_animation.h"
#include "picture_qt/png_file.h"
#include "platform/errors.h"
#include "platform/thread_memory.h"
#include "webp_frames.h"

namespace {

// Colours in every channel, with an odd width so that lines do not end on a word.
QImage Picture(int width, int height, uint32_t seed)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, 0xFF000000u | ((static_cast<uint32_t>(x * 2654435761u + y * 40503u) ^ seed) & 0xFFFFFFu));
    return picture;
}

// The picture in another format, pixel by pixel: Qt's whole-image conversion would start
// its thread pool, which the test leaves alone.
QImage InFormat(const QImage& picture, QImage::Format format)
{
    QImage other(picture.size(), format);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            other.setPixel(x, y, picture.pixel(x, y));
    return other;
}

QByteArray Bytes(const std::vector<char>& bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The picture as the renderer holds it.
PixelPicture Pixels(const QImage& picture)
{
    PixelPicture pixels{picture.width(), picture.height(), {}};
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            pixels.pixels.push_back(picture.pixel(x, y));
    return pixels;
}

// pixel() gives 0xAARRGGBB whatever the format.
void ExpectSamePixels(const QImage& decoded, const QImage& picture, const char* what)
{
    ASSERT_EQ(decoded.size(), picture.size()) << what;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(decoded.pixel(x, y), picture.pixel(x, y) | 0xFF000000u) << what << " at " << x << "," << y;
}

// An 8-bit RGB PNG: colour type 2, no alpha.
void ExpectRgbPng(const QByteArray& png, const char* what)
{
    ASSERT_GE(png.size(), 33) << what;
    EXPECT_EQ(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8)) << what;
    EXPECT_EQ(png.at(24), 8) << what;
    EXPECT_EQ(png.at(25), 2) << what;
}

// The chunks of a PNG file, by type, each with its data, in their order.
std::vector<std::pair<QByteArray, QByteArray>> Chunks(const QByteArray& png)
{
    std::vector<std::pair<QByteArray, QByteArray>> chunks;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = quint32(uchar(png[at])) << 24 | quint32(uchar(png[at + 1])) << 16 |
                               quint32(uchar(png[at + 2])) << 8 | quint32(uchar(png[at + 3]));
        chunks.emplace_back(png.mid(at + 4, 4), png.mid(at + 8, length));
        at += 12 + qsizetype(length);
    }
    return chunks;
}

qsizetype ThreadsOfThisProcess()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

// Every PNG says its colours are sRGB (perceptual intent), with the gamma and primaries
// sRGB implies for viewers that know only those, before its colours and pixels: the
// ramps are sRGB values, and a colour-managed viewer shows them as the window does.
TEST(PictureFiles, PngsSayTheirColoursAreSrgb)
{
    const QImage picture = Picture(553, 553, 0x123456);
    const struct {
        const char* name;
        QByteArray png;
    } cases[] = {
        {"RGB picture", Bytes(EncodeRgbPng(picture))},
        {"frame", Bytes(EncodeFramePng(Pixels(picture)))},
    };
    for (const auto& c : cases) {
        QByteArrayList types;
        QByteArray intent;
        QByteArray gamma;
        for (const auto& [type, data] : Chunks(c.png)) {
            types << type;
            if (type == "sRGB")
                intent = data;
            if (type == "gAMA")
                gamma = data;
        }
        EXPECT_EQ(intent, QByteArray(1, '\0')) << c.name;             // perceptual
        EXPECT_EQ(gamma, QByteArray("\0\0\xb1\x8f", 4)) << c.name;   // 45455: 1 / 2.2
        EXPECT_TRUE(types.contains("cHRM")) << c.name;
        const qsizetype srgb = types.indexOf("sRGB");
        EXPECT_GT(srgb, 0) << c.name;
        EXPECT_LT(srgb, types.indexOf("IDAT")) << c.name;
        if (types.contains("PLTE")) {
            EXPECT_LT(srgb, types.indexOf("PLTE")) << c.name;
        }
    }
}

TEST(PictureFiles, PngsHoldThePicturesPixels)
{
    const QImage picture = Picture(553, 553, 0x123456);
    const QByteArray png = Bytes(EncodeRgbPng(picture));
    ExpectRgbPng(png, "picture");
    ExpectSamePixels(QImage::fromData(png), picture, "picture");
    ExpectSamePixels(QImage::fromData(Bytes(EncodeRgbPng(Pixels(picture)))), picture, "picture in plain memory");

    // Any other bitmap format is written as its opaque RGB.
    for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGB888, QImage::Format_RGB16}) {
        const QImage other = InFormat(picture, format);
        const QByteArray bytes = Bytes(EncodeRgbPng(other));
        ExpectRgbPng(bytes, "other format");
        ExpectSamePixels(QImage::fromData(bytes), other, "other format");
    }
}

// A picture of some megabytes is deflated in bands on several threads, joined into one
// stream: it decodes to its pixels on any number of them, also where a band's first row
// repeats the one above, the last band's.
TEST(PictureFiles, BigPicturesDeflatedInBandsHoldTheirPixels)
{
    QImage picture = Picture(2000, 1100, 0x2468AC);
    for (const int y : {366, 367, 550, 733, 824})   // where bands of 2, 3 and 4 begin, and beside
        std::memcpy(picture.scanLine(y), picture.scanLine(y - 1), static_cast<std::size_t>(picture.bytesPerLine()));
    for (const int threads : {1, 2, 3, 4, 8}) {
        const QByteArray png = Bytes(EncodeRgbPng(Pixels(picture), threads));
        ExpectRgbPng(png, "big picture");
        ExpectSamePixels(QImage::fromData(png), picture, ("on " + std::to_string(threads) + " threads").c_str());
    }
    const QImage tall = Picture(3, 600000, 5);   // bands of few bytes a row
    ExpectSamePixels(QImage::fromData(Bytes(EncodeRgbPng(Pixels(tall), 4))), tall, "tall picture");
}

// A picture painted a few rows at a time as it is encoded gives the bytes of the same
// picture in memory, however many bands there are, also where a band's first row or a
// call's repeats the row above; each band's painter is asked for its rows from the top
// down, each row once.
TEST(PictureFiles, PaintedPicturesAreTheirPixelsInMemory)
{
    QImage picture = Picture(2000, 1100, 0x13579B);
    for (const int y : {366, 367, 400, 401, 550, 733, 824})   // where bands begin, and beside
        std::memcpy(picture.scanLine(y), picture.scanLine(y - 1), static_cast<std::size_t>(picture.bytesPerLine()));
    const PixelPicture pixels = Pixels(picture);
    const auto painterOfBand = [&pixels]() -> RowPainter {
        auto next = std::make_shared<int>(-1);   // the row the band's painter paints next; none yet
        return [&pixels, next](int first, int count, uint32_t* out) {
            EXPECT_TRUE(*next < 0 || first == *next) << first << " after " << *next;
            EXPECT_GT(count, 0);
            *next = first + count;
            std::memcpy(out, pixels.pixels.data() + std::size_t{2000} * first,
                        std::size_t{2000} * count * sizeof(uint32_t));
        };
    };
    for (const int threads : {1, 2, 3, 4})
        EXPECT_TRUE(EncodePaintedRgbPng(2000, 1100, painterOfBand, threads) == EncodeRgbPng(pixels, threads)) << threads;
    const auto failing = []() -> RowPainter {
        return [](int first, int, uint32_t*) {
            if (first > 600)
                throw AppError("no paint");
        };
    };
    EXPECT_THROW(EncodePaintedRgbPng(2000, 1100, failing, 2), AppError);
}

// A picture painted as it is encoded fits the bytes counted for it, even one of noise,
// whose data does not shrink: a run of one picture, refused by that count, holds whatever
// it paints, on one thread or on several.
TEST(PictureFiles, PaintedPicturesFitTheBytesCountedForThem)
{
    if (!kAddressSpaceLimitWorks)
        GTEST_SKIP() << "sanitizers cannot run under an address-space limit";
    // As the renderer starts: otherwise a band's thread may reserve a malloc arena of its own.
    KeepThreadsSmall();
    constexpr int kWidth = 3840;
    constexpr int kHeight = 2160;
    const auto noise = []() -> RowPainter {
        return [](int first, int count, uint32_t* out) {
            for (int64_t k = 0; k < int64_t{count} * kWidth; ++k) {
                // A mix of the pixel's place (SplitMix64's).
                uint64_t z = (static_cast<uint64_t>(first) * kWidth + static_cast<uint64_t>(k)) * 0x9E3779B97F4A7C15u;
                z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
                z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
                out[k] = 0xFF000000u | static_cast<uint32_t>((z ^ (z >> 31)) >> 40);
            }
        };
    };
    for (const int threads : {1, 8}) {
        std::vector<char> png;
        {
            const ScopedAddressSpaceLimit limit(PaintedRgbPngBytes(kWidth, kHeight, threads, 0));
            try {
                png = EncodePaintedRgbPng(kWidth, kHeight, noise, threads);
            } catch (const std::bad_alloc&) {
                ADD_FAILURE() << "out of memory; threads: " << threads;
            }
        }
        EXPECT_GT(png.size(), std::size_t{3} * kWidth * kHeight) << "noise that shrank; threads: " << threads;
    }
}

// A frame of at most 256 colours takes a palette, one of more is RGB; either decodes to
// exactly its pixels, whatever the order and the runs of its colours.
TEST(PictureFiles, FramesHoldTheirPixelsInTheFewestBytes)
{
    // `colours` colours over an odd width, in runs and alone, each of them at least once.
    const auto withColours = [](int colours) {
        QImage picture(101, 37, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const int n = (y * picture.width() + x) / (y % 2 == 0 ? 1 : 7) % colours;
                picture.setPixel(x, y, 0xFF00004Du | static_cast<uint32_t>((n & 0xFF) << 16 | (n >> 8) << 8));
            }
        }
        return picture;
    };
    const struct {
        QImage picture;
        int colourType;
    } cases[] = {
        {withColours(1), 3},
        {withColours(2), 3},
        {withColours(255), 3},
        {withColours(256), 3},
        {withColours(257), 2},
        {Picture(553, 553, 0x654321), 2},
    };
    for (const auto& c : cases) {
        const QByteArray png = Bytes(EncodeFramePng(Pixels(c.picture)));
        ASSERT_GE(png.size(), 33);
        EXPECT_EQ(png.at(24), 8);
        EXPECT_EQ(png.at(25), c.colourType);
        ExpectSamePixels(QImage::fromData(png), c.picture, "frame");
    }
    // A dance's picture: a ramp's few colours on black, the white strip no cell covers.
    QImage dance(553, 553, QImage::Format_RGB32);
    dance.fill(0xFFFFFFFFu);
    for (int y = 0; y < 550; ++y)
        for (int x = 0; x < 550; ++x)
            dance.setPixel(x, y, (x / 5 + y / 5) % 9 == 0 ? 0xFF4C9900u + static_cast<uint32_t>(x / 50) : 0xFF000000u);
    const std::vector<char> indexed = EncodeFramePng(Pixels(dance));
    ExpectSamePixels(QImage::fromData(Bytes(indexed)), dance, "dance");
    EXPECT_LT(indexed.size(), EncodeRgbPng(Pixels(dance)).size());
}

// A frame holds what changed since the frame before; whatever that is, each decodes to
// exactly its picture.
TEST(PictureFiles, AnimationFramesDecodeToTheirPicturesExactly)
{
    std::vector<QImage> pictures{Picture(101, 37, 0)};
    const auto changed = [&pictures](std::initializer_list<QPoint> points) {
        QImage picture = pictures.back().copy();
        for (const QPoint point : points)
            picture.setPixel(point, ~picture.pixel(point) | 0xFF000000u);
        pictures.push_back(picture);
    };
    changed({{37, 5}, {51, 21}});    // a part at odd coordinates
    changed({});                     // nothing
    changed({{100, 36}});            // the last pixel alone
    changed({{0, 0}});               // the first alone
    pictures.push_back(Picture(101, 37, 0x10101u));   // everything
    pictures.push_back(pictures[0]);   // like an earlier one, not like the last

    WebpAnimation animation(101, 37, 70);
    std::vector<PixelPicture> frames;
    for (const QImage& picture : pictures) {
        frames.push_back(Pixels(picture));
        animation.Add(EncodeWebpFrame(frames.back(), frames.size() > 1 ? &frames[frames.size() - 2] : nullptr));
    }
    const DecodedAnimation decoded = DecodeAnimation(Bytes(animation.Finish()));
    ASSERT_TRUE(decoded.valid);
    EXPECT_EQ(decoded.width, 101);
    EXPECT_EQ(decoded.height, 37);
    EXPECT_EQ(decoded.loopCount, 0);   // for ever
    ASSERT_EQ(decoded.frames.size(), pictures.size());
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        ExpectSamePixels(decoded.frames[k], pictures[k], "animation frame");
        EXPECT_EQ(decoded.endTimes[k], static_cast<int>(70 * (k + 1)));
    }
}

// Given a room, an animation takes frames while its file fits: the frames of a dance, few
// colours changing a little, as many as the room was foreseen for; frames of every colour
// changing everywhere, which take far more, until the next would not fit. That one is
// refused, and the file holds the frames before it.
TEST(PictureFiles, AnAnimationTakesFramesWhileItsFileFitsItsRoom)
{
    constexpr int kWidth = 101;
    constexpr int kHeight = 37;
    constexpr uint64_t kForeseen = 64;
    const uint64_t room = WebpAnimation::Bytes(kWidth, kHeight, kForeseen);

    WebpAnimation dance(kWidth, kHeight, 70, room);
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    picture.fill(0xFF000000u);
    PixelPicture previous = Pixels(picture);
    for (uint64_t k = 0; k < kForeseen; ++k) {
        picture.setPixel(static_cast<int>(k), static_cast<int>(k) % kHeight, 0xFF00FF00u);
        const PixelPicture frame = Pixels(picture);
        ASSERT_NO_THROW(dance.Add(EncodeWebpFrame(frame, k == 0 ? nullptr : &previous))) << "frame " << k;
        previous = frame;
    }

    WebpAnimation busy(kWidth, kHeight, 70, room);
    std::vector<QImage> added;
    std::string refusal;
    for (uint32_t k = 0; k < kForeseen && refusal.empty(); ++k) {
        const QImage next = Picture(kWidth, kHeight, k * 0x10101u);
        const PixelPicture before = added.empty() ? PixelPicture{} : Pixels(added.back());
        try {
            busy.Add(EncodeWebpFrame(Pixels(next), added.empty() ? nullptr : &before));
            added.push_back(next);
        } catch (const AppError& e) {
            refusal = e.Message();
        }
    }
    ASSERT_FALSE(added.empty());
    EXPECT_EQ(refusal, "Not enough memory for an animation of more than " + std::to_string(added.size()) +
                           " frames of 101 \u00d7 37 pixels");
    const DecodedAnimation decoded = DecodeAnimation(Bytes(busy.Finish()));
    ASSERT_TRUE(decoded.valid);
    ASSERT_EQ(decoded.frames.size(), added.size());
    for (std::size_t k = 0; k < added.size(); ++k)
        ExpectSamePixels(decoded.frames[k], added[k], "a frame added before the refusal");
}

TEST(PictureFiles, AnAnimationLastsNoLongerThanWebPCanTime)
{
    WebpAnimation animation(3, 3, WebpAnimation::kLongestFrame);
    const WebpFrame frame = EncodeWebpFrame(Pixels(Picture(3, 3, 1)), nullptr);
    for (int k = 0; k < 128; ++k)
        animation.Add(frame);
    EXPECT_THROW(animation.Add(frame), AppError);   // 129 frames of 2^24 - 1 ms end past 2^31 - 1 ms
}

TEST(PictureFiles, EncodingStartsNoThread)
{
    const QImage picture = Picture(553, 553, 7);
    QImage withAlpha(picture.size(), QImage::Format_ARGB32);
    withAlpha.fill(0x80FF8040u);
    // Run alone (as ctest runs each test), so that no earlier test has started Qt's pool.
    const qsizetype before = ThreadsOfThisProcess();
    EncodeRgbPng(picture);
    EncodeRgbPng(withAlpha);
    const PixelPicture pixels = Pixels(picture);
    EncodeFramePng(pixels);
    WebpAnimation animation(553, 553, 50);
    animation.Add(EncodeWebpFrame(pixels, nullptr));
    animation.Add(EncodeWebpFrame(pixels, &pixels));
    animation.Finish();
    EXPECT_EQ(ThreadsOfThisProcess(), before);
}
