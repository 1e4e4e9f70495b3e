#include "picture_files/png_encoding.h"

#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/memory_limits.h"
#include "platform/thread_memory.h"

namespace {

// What libpng's callbacks report back; they cannot throw through libpng's C frames, so an
// error is noted here and libpng's own long jump ends the encoding.
struct Encoding {
    std::vector<char>* bytes;
    bool outOfMemory = false;
    char problem[160] = {};
};

void Append(png_structp png, png_bytep data, std::size_t size)
{
    auto* encoding = static_cast<Encoding*>(png_get_io_ptr(png));
    try {
        const auto* first = reinterpret_cast<const char*>(data);
        encoding->bytes->insert(encoding->bytes->end(), first, first + size);
        return;
    } catch (const std::bad_alloc&) {
        encoding->outOfMemory = true;
    }
    // Outside the handler: a long jump must not leave a caught exception behind.
    png_error(png, "out of memory");
}

void NoFlush(png_structp) {}

[[noreturn]] void OnError(png_structp png, png_const_charp message)
{
    auto* encoding = static_cast<Encoding*>(png_get_error_ptr(png));
    std::strncpy(encoding->problem, message, sizeof encoding->problem - 1);
    // libpng's messages for a failed allocation all speak of memory.
    if (std::strstr(message, "emory") != nullptr)
        encoding->outOfMemory = true;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Rows repeat down every square of cells and across the strip no cell covers.
bool SameRow(const uint32_t* row, const uint32_t* other, std::size_t width)
{
    return std::memcmp(row, other, width * sizeof(uint32_t)) == 0;
}

// A picture's colours, each with its index in the order they first appear: at most 256,
// the most a palette holds. An open-addressed table twice as large as it can get. A PNG
// without alpha keeps only a pixel's channels, so colours are kept opaque, and never 0,
// which marks a free slot.
class Palette {
public:
    static constexpr int kMost = 256;

    // Adds every pixel's colour, and notes which rows repeat the row above; false once
    // there are more than kMost colours.
    bool Take(const PixelPicture& picture)
    {
        const auto width = static_cast<std::size_t>(picture.width);
        repeats_.assign(static_cast<std::size_t>(picture.height), false);
        for (int y = 0; y < picture.height; ++y) {
            const uint32_t* const row = picture.pixels.data() + static_cast<std::size_t>(y) * width;
            if (y > 0 && SameRow(row, row - width, width)) {
                repeats_[static_cast<std::size_t>(y)] = true;
                continue;
            }
            uint32_t last = 0;
            for (std::size_t x = 0; x < width; ++x) {
                // Runs of one colour are the common case.
                const uint32_t colour = Opaque(row[x]);
                if (colour == last)
                    continue;
                last = colour;
                if (Find(colour) < 0 && !Add(colour))
                    return false;
            }
        }
        return true;
    }

    // The indices of one row of pixels, all of them taken.
    void Index(const uint32_t* pixels, int width, uint8_t* indices) const
    {
        uint32_t last = 0;
        uint8_t index = 0;
        for (int x = 0; x < width; ++x) {
            const uint32_t colour = Opaque(pixels[x]);
            if (colour != last) {
                last = colour;
                index = static_cast<uint8_t>(Find(colour));
            }
            indices[x] = index;
        }
    }

    // Whether row y of the picture taken holds the same pixels as the row above.
    bool Repeats(int y) const { return repeats_[static_cast<std::size_t>(y)]; }

    int Size() const { return size_; }
    // The colours in PNG's order of channels.
    std::array<png_color, kMost> Colours() const
    {
        std::array<png_color, kMost> colours{};
        for (const Slot& slot : slots_) {
            if (slot.pixel != 0) {
                colours[slot.index] = {static_cast<png_byte>(slot.pixel >> 16), static_cast<png_byte>(slot.pixel >> 8),
                                       static_cast<png_byte>(slot.pixel)};
            }
        }
        return colours;
    }

private:
    struct Slot {
        uint32_t pixel = 0;
        uint8_t index = 0;
    };
    static constexpr uint32_t kSlotBits = 9;   // 512 slots

    static uint32_t Opaque(uint32_t pixel) { return pixel | 0xFF000000u; }
    static uint32_t Home(uint32_t pixel) { return (pixel * 0x9E3779B1u) >> (32 - kSlotBits); }

    int Find(uint32_t pixel) const
    {
        for (uint32_t at = Home(pixel);; at = (at + 1) & ((1u << kSlotBits) - 1)) {
            if (slots_[at].pixel == pixel)
                return slots_[at].index;
            if (slots_[at].pixel == 0)
                return -1;
        }
    }

    bool Add(uint32_t pixel)
    {
        if (size_ == kMost)
            return false;
        uint32_t at = Home(pixel);
        while (slots_[at].pixel != 0)
            at = (at + 1) & ((1u << kSlotBits) - 1);
        slots_[at] = {pixel, static_cast<uint8_t>(size_++)};
        return true;
    }

    std::array<Slot, std::size_t{1} << kSlotBits> slots_{};
    int size_ = 0;
    std::vector<bool> repeats_;
};

// Deflated data: `size` bytes at `bytes`.
struct DeflatedBytes {
    std::unique_ptr<uint8_t[]> bytes;
    std::size_t size = 0;
};

// How the rows are deflated.
struct Deflation {
    int level;
    int memoryLevel;
    int strategy;
};

// Tuned on the pictures of a dance (tried: each filter alone and all of them, levels 1 to
// 6): "up" suits both the squares of large pixels and the strokes of Pixel size 1, and
// levels beyond 2 gain a few percent for more time. A smaller hash table than zlib's
// usual one (memory level 6, not 8) is about a tenth faster for a file a few percent larger.
constexpr Deflation kRgb{2, 6, Z_DEFAULT_STRATEGY};
// Palette indices after the "up" filter are mostly runs of zeros (a square's rows repeat
// the row above, black surrounds the strokes): deflated as runs alone, with no search for
// longer matches, they take several times less time for a file of about the same size.
// Runs use no hash table, yet zlib shifts it along with its window every 32 KB: a smaller
// one (memory level 6) takes a tenth less time for the same bytes (level 5 and below make
// the blocks shorter and the files larger).
constexpr Deflation kIndexed{1, 6, Z_RLE};

// Raw deflate data (a zlib stream's body, or a band of one), its bytes gathered as they
// come, and the Adler-32 of what went in, counted here by libdeflate: zlib's own takes
// several times as long (a sixth of a 4K picture's encoding). zlib's state is ended however
// the deflating ends.
class Deflater {
public:
    // `room`: the bytes first set aside for the data (0: a few KB), which grows by doubling
    // beyond them. Left untouched until written, as much as the data could take costs
    // only address space.
    explicit Deflater(const Deflation& deflation, std::size_t room = 0) : room_(room > 0 ? room : kFirstRoom)
    {
        // With these constant arguments only memory can fail.
        if (deflateInit2(&stream_, deflation.level, Z_DEFLATED, -15, deflation.memoryLevel, deflation.strategy)
            != Z_OK)
            throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // `data` may be reused once this returns.
    void Add(std::vector<uint8_t>& data, std::size_t size)
    {
        adler_ = libdeflate_adler32(static_cast<uint32_t>(adler_), data.data(), size);
        length_ += size;
        Run(data.data(), size, Z_NO_FLUSH);
    }
    // The data ended, or (`Z_SYNC_FLUSH`) ended on a whole byte for more to follow.
    DeflatedBytes Finish(int flush = Z_FINISH)
    {
        Run(nullptr, 0, flush);
        return {std::move(bytes_), used_};
    }
    // What went in: its Adler-32 and length.
    uLong Adler() const { return adler_; }
    z_off_t Length() const { return static_cast<z_off_t>(length_); }

private:
    static constexpr std::size_t kFirstRoom = std::size_t{16} << 10;

    void Run(uint8_t* data, std::size_t size, int flush)
    {
        stream_.next_in = data;
        stream_.avail_in = static_cast<uInt>(size);
        for (;;) {
            if (used_ == room_ || !bytes_)
                Grow();
            stream_.next_out = bytes_.get() + used_;
            stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(room_ - used_, UINT32_MAX));
            const uInt offered = stream_.avail_out;
            const int result = deflate(&stream_, flush);
            used_ += offered - stream_.avail_out;
            if (result == Z_STREAM_END || (flush != Z_FINISH && stream_.avail_in == 0 && stream_.avail_out > 0))
                return;
            if (result != Z_OK && result != Z_BUF_ERROR)
                throw AppError("PNG: the rows could not be deflated");
        }
    }

    // The first room, or twice the room with the data so far.
    void Grow()
    {
        const std::size_t room = bytes_ ? 2 * room_ : room_;
        auto grown = std::make_unique_for_overwrite<uint8_t[]>(room);
        if (used_ > 0)
            std::memcpy(grown.get(), bytes_.get(), used_);
        bytes_ = std::move(grown);
        room_ = room;
    }

    z_stream stream_{};
    uLong adler_ = adler32(0, nullptr, 0);
    std::size_t length_ = 0;
    std::unique_ptr<uint8_t[]> bytes_;
    std::size_t room_;
    std::size_t used_ = 0;
};

// zlib's state for kRgb (its window, hash chains and symbols, some 170 KB), with room to
// spare; and libpng's for writing a file's chunks.
constexpr uint64_t kDeflaterBytes = uint64_t{256} << 10;
constexpr uint64_t kLibpngBytes = uint64_t{64} << 10;

// Rows are filtered into a batch of about this many bytes, then deflated together.
constexpr std::size_t kBatchBytes = std::size_t{64} << 10;

// The image data as PNG stores it: every row its filter type and its bytes after the
// "up" filter, deflated as one stream. `rowBytes(y, row)` puts row y's bytes in `row` and
// returns true, or returns false for a row the same as the one above (all zeros after the
// filter). Made here rather than a row at a time by libpng, whose filter and copies go a
// byte at a time and which calls zlib for every row: a fifth less time a frame, for the
// same pixels.
template <typename RowBytes>
void AddUpFilteredRows(int begin, int end, std::vector<uint8_t> above, Deflater& deflater, RowBytes&& rowBytes)
{
    const std::size_t width = above.size();
    const std::size_t stride = width + 1;
    const std::size_t batchRows = std::max<std::size_t>(1, kBatchBytes / stride);
    std::vector<uint8_t> batch(batchRows * stride);
    std::vector<uint8_t> row(width);
    std::size_t filled = 0;
    for (int y = begin; y < end; ++y) {
        uint8_t* const out = batch.data() + filled;
        out[0] = PNG_FILTER_VALUE_UP;
        if (rowBytes(y, row.data())) {
            for (std::size_t x = 0; x < width; ++x)
                out[1 + x] = static_cast<uint8_t>(row[x] - above[x]);
            std::swap(row, above);
        } else {
            std::fill_n(out + 1, width, uint8_t{0});
        }
        filled += stride;
        if (filled == batch.size() || y + 1 == end) {
            deflater.Add(batch, filled);
            filled = 0;
        }
    }
}

// A band's deflated data and what went into it.
struct Band {
    DeflatedBytes deflated;
    uLong adler = 0;
    z_off_t length = 0;
    std::exception_ptr error;
};

// Bands of raw deflate data, each but the last ended on a whole byte, as one zlib stream
// such as zlib writes at `level`: its header, the data, the Adler-32 of all that went in.
// Each band is let go once it is in: the stream and the bands take no more than twice
// the data at once.
std::vector<uint8_t> ZlibStream(int level, std::vector<Band>& bands)
{
    // The header's level field as zlib sets it; the check bits make the two bytes a
    // multiple of 31.
    const int levelField = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    const unsigned header = (0x78u << 8) | (static_cast<unsigned>(levelField) << 6);
    std::size_t size = 2 + 4;
    for (const Band& band : bands) {
        if (band.error)
            std::rethrow_exception(band.error);
        size += band.deflated.size;
    }
    std::vector<uint8_t> data;
    data.reserve(size);
    data.push_back(static_cast<uint8_t>(header >> 8));
    data.push_back(static_cast<uint8_t>(header + 31 - header % 31));
    uLong adler = adler32(0, nullptr, 0);
    for (Band& band : bands) {
        const DeflatedBytes deflated = std::move(band.deflated);
        data.insert(data.end(), deflated.bytes.get(), deflated.bytes.get() + deflated.size);
        adler = adler32_combine(adler, band.adler, band.length);
    }
    for (const int shift : {24, 16, 8, 0})
        data.push_back(static_cast<uint8_t>(adler >> shift));
    return data;
}

template <typename RowBytes>
std::vector<uint8_t> UpFilteredImageData(int height, std::size_t width, const Deflation& deflation, RowBytes&& rowBytes)
{
    Deflater deflater(deflation);
    // The first row's "above" is zeros.
    AddUpFilteredRows(0, height, std::vector<uint8_t>(width), deflater, rowBytes);
    std::vector<Band> whole(1);
    whole[0].deflated = deflater.Finish();
    whole[0].adler = deflater.Adler();
    whole[0].length = deflater.Length();
    return ZlibStream(deflation.level, whole);
}

void RgbBytes(const uint32_t* row, std::size_t count, uint8_t* rgb)
{
    for (std::size_t x = 0; x < count; ++x) {
        rgb[3 * x] = static_cast<uint8_t>(row[x] >> 16);
        rgb[3 * x + 1] = static_cast<uint8_t>(row[x] >> 8);
        rgb[3 * x + 2] = static_cast<uint8_t>(row[x]);
    }
}

// The rows of a picture in memory.
class PixelRows {
public:
    PixelRows(const uint32_t* pixels, std::ptrdiff_t stride) : pixels_(pixels), stride_(stride) {}
    const uint32_t* Row(int y) { return pixels_ + y * stride_; }

private:
    const uint32_t* pixels_;
    std::ptrdiff_t stride_;
};

// The rows of a picture painted as they are asked for, a few at a time into a buffer of
// its own, which holds the row before them too. Rows are asked for in order, each after
// the row before it or first; the one before the last asked for stays.
class PaintedRows {
public:
    // Rows painted by a call: some 60 KB of them at 3840 pixels, which stay in the cache
    // while they are filtered and deflated.
    static constexpr int kRowsAtOnce = 4;

    PaintedRows(RowPainter painter, int width, int height)
        : painter_(std::move(painter)), width_(static_cast<std::size_t>(width)), height_(height),
          buffer_((kRowsAtOnce + 1) * width_)
    {
    }
    const uint32_t* Row(int y)
    {
        if (y >= end_)
            PaintFrom(y);
        return buffer_.data() + static_cast<std::size_t>(y - first_) * width_;
    }

private:
    void PaintFrom(int y)
    {
        if (y == end_ && end_ > first_) {
            std::copy_n(buffer_.data() + static_cast<std::size_t>(end_ - 1 - first_) * width_, width_, buffer_.data());
            first_ = end_ - 1;
        } else {
            first_ = y;
        }
        end_ = std::min(height_, y + kRowsAtOnce);
        painter_(y, end_ - y, buffer_.data() + static_cast<std::size_t>(y - first_) * width_);
    }

    RowPainter painter_;
    std::size_t width_;
    int height_;
    std::vector<uint32_t> buffer_;
    int first_ = 0;
    int end_ = 0;
};

// Row y's RGB bytes, or false for a row the same as the one above.
template <typename Rows>
auto RgbRows(Rows& rows, int width)
{
    return [&rows, width](int y, uint8_t* rgb) {
        const uint32_t* const row = rows.Row(y);
        const auto count = static_cast<std::size_t>(width);
        if (y > 0 && SameRow(row, rows.Row(y - 1), count))
            return false;
        RgbBytes(row, count, rgb);
        return true;
    };
}

// Below this many bytes of rows a picture is deflated in one stream: bands would gain
// less than the threads cost to start.
constexpr std::size_t kBandedBytes = std::size_t{4} << 20;

// The bytes of `rows` rows of RGB after the filter, each with its filter type.
std::size_t RowsBytes(int width, int rows)
{
    return (3 * static_cast<std::size_t>(std::max(width, 0)) + 1) * static_cast<std::size_t>(std::max(rows, 0));
}

// The bands a picture of `width` x `height` pixels is deflated in, on up to `threads` threads.
int BandCount(int width, int height, int threads)
{
    const std::size_t bytes = RowsBytes(width, height);
    return bytes >= kBandedBytes
               ? std::max(1, std::min<int>({threads, height, static_cast<int>(bytes / (kBandedBytes / 2))}))
               : 1;
}

// The most `bytes` of rows deflate to, with room to spare: zlib stores a block whose data
// would not shrink, with 5 bytes of its own for each 4,095 bytes or more (its buffer of
// symbols at memory level 6), and a band ends with a flush of its own.
std::size_t DeflatedRoom(std::size_t bytes) { return bytes + bytes / 512 + 64; }

// How a band's deflated data is given room: as it comes, or all it could take set aside
// before the first byte, so that it never holds an old and a new copy at once.
enum class BandRoom { AsItComes, SetAside };

// Rows begin .. end - 1 of the picture `rows` gives, after the "up" filter, as raw deflate
// data: ended on a whole byte for more to follow unless `last`.
template <typename Rows>
Band DeflatedRgbBand(Rows rows, int width, int begin, int end, bool last, BandRoom room)
{
    const auto count = static_cast<std::size_t>(width);
    // The first row's "above" is zeros.
    std::vector<uint8_t> above(3 * count);
    if (begin > 0)
        RgbBytes(rows.Row(begin - 1), count, above.data());
    Deflater deflater(kRgb, room == BandRoom::SetAside ? DeflatedRoom(RowsBytes(width, end - begin)) : 0);
    AddUpFilteredRows(begin, end, std::move(above), deflater, RgbRows(rows, width));
    Band band;
    band.deflated = deflater.Finish(last ? Z_FINISH : Z_SYNC_FLUSH);
    band.adler = deflater.Adler();
    band.length = deflater.Length();
    return band;
}

// `width` x `height` pixels of 0xffRRGGBB, each band's rows from `rowsOf()`, as 8-bit RGB
// image data. A large picture is deflated in bands side by side on up to `threads`
// threads, each on a thread of its own (the first on the calling one), joined into one
// zlib stream: each band's raw data ends on a whole byte (a sync flush), the last ends the
// stream, and the stream's Adler-32 is the bands' combined. It decodes to the same bytes as
// one stream.
template <typename RowsOf>
std::vector<uint8_t> RgbImageData(int width, int height, int threads, BandRoom room, const RowsOf& rowsOf)
{
    const int bands = BandCount(width, height, threads);
    std::vector<Band> done(static_cast<std::size_t>(bands));
    const auto deflate = [&](int band) {
        const int begin = static_cast<int>(int64_t{height} * band / bands);
        const int end = static_cast<int>(int64_t{height} * (band + 1) / bands);
        try {
            done[static_cast<std::size_t>(band)] = DeflatedRgbBand(rowsOf(), width, begin, end, band + 1 == bands, room);
        } catch (...) {
            done[static_cast<std::size_t>(band)].error = std::current_exception();
        }
    };
    std::vector<std::thread> started;
    for (int band = 1; band < bands; ++band) {
        try {
            started.emplace_back(deflate, band);
        } catch (const std::system_error&) {
            deflate(band);   // no thread to be had: on this one
        }
    }
    deflate(0);
    for (std::thread& thread : started)
        thread.join();
    return ZlibStream(kRgb.level, done);
}

// A picture whose colours `palette` took, as 8-bit indices.
std::vector<uint8_t> IndexedImageData(const PixelPicture& picture, const Palette& palette)
{
    const auto width = static_cast<std::size_t>(picture.width);
    return UpFilteredImageData(picture.height, width, kIndexed, [&](int y, uint8_t* indices) {
        if (palette.Repeats(y))
            return false;
        palette.Index(picture.pixels.data() + static_cast<std::size_t>(y) * width, picture.width, indices);
        return true;
    });
}

// What to write: the size, the palette for a picture of indices (nullptr: RGB), and the
// image data deflated already.
struct Rows {
    int width;
    int height;
    const Palette* palette;
    const std::vector<uint8_t>* imageData;
};

constexpr png_byte kImageData[5] = "IDAT";
constexpr png_byte kImageEnd[5] = "IEND";

// Only plain data lives across setjmp here, as a long jump requires. Returns false when
// libpng gave up.
bool Encode(const Rows& rows, Encoding& encoding)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoding, OnError, OnWarning);
    if (png == nullptr) {
        encoding.outOfMemory = true;
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        encoding.outOfMemory = true;
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &encoding, Append, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width), static_cast<png_uint_32>(rows.height), 8,
                 rows.palette != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (rows.palette != nullptr) {
        const std::array<png_color, Palette::kMost> colours = rows.palette->Colours();
        png_set_PLTE(png, info, colours.data(), rows.palette->Size());
    }
    // The ramps' values are sRGB: said so (with the gamma and primaries sRGB implies, for
    // viewers that know only those), a colour-managed viewer shows the window's greens.
    png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    // The image data in one chunk, then the end: libpng's own end asks for rows it wrote.
    png_write_chunk(png, kImageData, rows.imageData->data(), rows.imageData->size());
    png_write_chunk(png, kImageEnd, nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A PNG file's bytes beside its image data: the signature, the chunks before the data,
// the data's chunk frame and the end, with room to spare.
constexpr std::size_t kAroundImageData = 1024;

std::vector<char> EncodeRows(const Rows& rows)
{
    std::vector<char> bytes;
    // The file in one block: grown as the chunks come, it would hold old and new at once.
    bytes.reserve(rows.imageData->size() + kAroundImageData);
    Encoding encoding{&bytes};
    if (!Encode(rows, encoding)) {
        if (encoding.outOfMemory)
            throw std::bad_alloc();
        throw AppError(std::string("PNG: ") + encoding.problem);
    }
    return bytes;
}

} // namespace

std::vector<char> EncodeRgb32Png(const uint32_t* pixels, int width, int height, std::ptrdiff_t stride, int threads)
{
    const std::vector<uint8_t> imageData =
        RgbImageData(width, height, threads, BandRoom::AsItComes, [=] { return PixelRows(pixels, stride); });
    return EncodeRows({width, height, nullptr, &imageData});
}

std::vector<char> EncodePaintedRgbPng(int width, int height, const std::function<RowPainter()>& painterOfBand,
                                      int threads)
{
    const std::vector<uint8_t> imageData =
        RgbImageData(width, height, threads, BandRoom::SetAside,
                     [&] { return PaintedRows(painterOfBand(), width, height); });
    return EncodeRows({width, height, nullptr, &imageData});
}

uint64_t PaintedRgbPngBytes(int width, int height, int threads, uint64_t painterBytes)
{
    const int bands = BandCount(width, height, threads);
    const auto pixels = static_cast<uint64_t>(std::max(width, 0));
    const uint64_t stride = 3 * pixels + 1;
    const uint64_t batch = std::max<uint64_t>(1, kBatchBytes / stride) * stride;
    // Each band's painter and painted rows, its rows before and after the filter, its
    // batch and zlib's state; every band but the first on a thread of its own.
    const uint64_t band = painterBytes + HeapBytes((PaintedRows::kRowsAtOnce + 1) * pixels * sizeof(uint32_t)) +
                          2 * HeapBytes(3 * pixels) + HeapBytes(batch) + kDeflaterBytes;
    const uint64_t bandsWork = static_cast<uint64_t>(bands) * band + static_cast<uint64_t>(bands - 1) * ThreadBytes();
    // The bands' data, then the stream they make (both at once while it is made), then the
    // file beside the stream.
    uint64_t data = 0;
    for (int k = 0; k < bands; ++k) {
        const int rows = static_cast<int>(int64_t{height} * (k + 1) / bands - int64_t{height} * k / bands);
        data += HeapBytes(DeflatedRoom(RowsBytes(width, rows)));
    }
    const std::size_t most = DeflatedRoom(RowsBytes(width, height)) + 6;
    const uint64_t file = HeapBytes(most + kAroundImageData);
    return bandsWork + std::max(data, file) + HeapBytes(most) + kLibpngBytes;
}

std::vector<char> EncodeRgbPng(const PixelPicture& picture, int threads)
{
    return EncodeRgb32Png(picture.pixels.data(), picture.width, picture.height, picture.width, threads);
}

std::vector<char> EncodeFramePng(const PixelPicture& picture)
{
    Palette palette;
    if (!palette.Take(picture))
        return EncodeRgbPng(picture);
    const std::vector<uint8_t> imageData = IndexedImageData(picture, palette);
    return EncodeRows({picture.width, picture.height, &palette, &imageData});
}
