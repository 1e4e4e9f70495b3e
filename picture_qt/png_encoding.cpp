#include "picture_qt/png_encoding.h"

#include <png.h>
#include <zlib.h>

#include <array>
#include <csetjmp>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.h"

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
constexpr int kRgbFilter = PNG_FILTER_UP;
constexpr Deflation kRgb{2, 6, Z_DEFAULT_STRATEGY};
// Palette indices after the "up" filter are mostly runs of zeros (a square's rows repeat
// the row above, black surrounds the strokes): deflated as runs alone, with no search for
// longer matches, they take several times less time for a file of about the same size.
// Runs use no hash table, yet zlib shifts it along with its window every 32 KB: a smaller
// one (memory level 6) takes a tenth less time for the same bytes (level 5 and below make
// the blocks shorter and the files larger).
constexpr Deflation kIndexed{1, 6, Z_RLE};

// zlib's deflate state, ended however the deflating ends.
class Deflater {
public:
    explicit Deflater(const Deflation& deflation)
    {
        // With these constant arguments only memory can fail.
        if (deflateInit2(&stream_, deflation.level, Z_DEFLATED, 15, deflation.memoryLevel, deflation.strategy) != Z_OK)
            throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // `data` as one zlib stream.
    std::vector<uint8_t> Deflate(std::vector<uint8_t>& data)
    {
        // deflateBound's room takes the whole stream in one call.
        std::vector<uint8_t> stream(deflateBound(&stream_, static_cast<uLong>(data.size())));
        stream_.next_in = data.data();
        stream_.avail_in = static_cast<uInt>(data.size());
        stream_.next_out = stream.data();
        stream_.avail_out = static_cast<uInt>(stream.size());
        if (deflate(&stream_, Z_FINISH) != Z_STREAM_END)
            throw AppError("PNG: the rows could not be deflated");
        stream.resize(stream.size() - stream_.avail_out);
        return stream;
    }

private:
    z_stream stream_{};
};

// A palette picture's image data as PNG stores it: every row its filter type and its
// indices after the "up" filter (all zeros for a row like the one above), deflated as one
// stream. Made here, not a row at a time by libpng, whose filter and copies go a byte at a
// time and call zlib for every row: a fifth less time a frame, for the same bytes.
std::vector<uint8_t> IndexedImageData(const PixelPicture& picture, const Palette& palette)
{
    const auto width = static_cast<std::size_t>(picture.width);
    std::vector<uint8_t> filtered((width + 1) * static_cast<std::size_t>(picture.height));
    std::vector<uint8_t> above(width);   // the first row's "above" is zeros
    std::vector<uint8_t> row(width);
    for (int y = 0; y < picture.height; ++y) {
        uint8_t* const out = filtered.data() + static_cast<std::size_t>(y) * (width + 1);
        out[0] = PNG_FILTER_VALUE_UP;
        if (palette.Repeats(y))
            continue;
        palette.Index(picture.pixels.data() + static_cast<std::size_t>(y) * width, picture.width, row.data());
        for (std::size_t x = 0; x < width; ++x)
            out[1 + x] = static_cast<uint8_t>(row[x] - above[x]);
        std::swap(row, above);
    }
    return Deflater(kIndexed).Deflate(filtered);
}

// The rows to write: RGB pixels for libpng to filter and deflate, or a palette and its
// image data deflated already.
struct Rows {
    const uint32_t* first;
    int width;
    int height;
    std::ptrdiff_t stride;
    const Palette* palette;                 // nullptr: RGB
    const std::vector<uint8_t>* imageData;  // with a palette: IndexedImageData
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
        png_write_info(png, info);
        // The image data in one chunk, then the end: libpng's own end asks for rows it wrote.
        png_write_chunk(png, kImageData, rows.imageData->data(), rows.imageData->size());
        png_write_chunk(png, kImageEnd, nullptr, 0);
        png_destroy_write_struct(&png, &info);
        return true;
    }
    png_set_filter(png, PNG_FILTER_TYPE_BASE, kRgbFilter);
    png_set_compression_level(png, kRgb.level);
    png_set_compression_mem_level(png, kRgb.memoryLevel);
    png_set_compression_strategy(png, kRgb.strategy);
    png_write_info(png, info);
    // 0xffRRGGBB in a 32-bit word: the unused byte is dropped, and the channels are
    // reordered where memory holds them blue first.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_bgr(png);
#else
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
    for (int y = 0; y < rows.height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(rows.first + y * rows.stride));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<char> EncodeRows(const Rows& rows)
{
    std::vector<char> bytes;
    Encoding encoding{&bytes};
    if (!Encode(rows, encoding)) {
        if (encoding.outOfMemory)
            throw std::bad_alloc();
        throw AppError(std::string("PNG: ") + encoding.problem);
    }
    return bytes;
}

} // namespace

std::vector<char> EncodeRgb32Png(const uint32_t* pixels, int width, int height, std::ptrdiff_t stride)
{
    return EncodeRows({pixels, width, height, stride, nullptr, nullptr});
}

std::vector<char> EncodeRgbPng(const PixelPicture& picture)
{
    return EncodeRgb32Png(picture.pixels.data(), picture.width, picture.height, picture.width);
}

std::vector<char> EncodeFramePng(const PixelPicture& picture)
{
    Palette palette;
    if (!palette.Take(picture))
        return EncodeRgbPng(picture);
    const std::vector<uint8_t> imageData = IndexedImageData(picture, palette);
    return EncodeRows({picture.pixels.data(), picture.width, picture.height, picture.width, &palette, &imageData});
}
