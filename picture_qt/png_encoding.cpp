#include "picture_qt/png_encoding.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <string>

#include "platform/errors.h"

namespace {

// What libpng's callbacks report back; they cannot throw through libpng's C frames, so an
// error is noted here and libpng's own long jump ends the encoding.
struct Encoding {
    QByteArray* bytes;
    bool outOfMemory = false;
    char problem[160] = {};
};

void Append(png_structp png, png_bytep data, std::size_t size)
{
    auto* encoding = static_cast<Encoding*>(png_get_io_ptr(png));
    try {
        encoding->bytes->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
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

struct Pixels {
    const uint32_t* first;
    int width;
    int height;
    std::ptrdiff_t stride;
};

// Tuned on the pictures of a dance (tried: each filter alone and all of them, levels 1 to
// 6): "up" suits both the squares of large pixels and the strokes of Pixel size 1, and
// levels beyond 2 gain a few percent for more time. A smaller hash table than zlib's
// usual one (memory level 6, not 8) is about a tenth faster for a file a few percent larger.
constexpr int kFilter = PNG_FILTER_UP;
constexpr int kLevel = 2;
constexpr int kMemoryLevel = 6;

// Only plain data lives across setjmp here, as a long jump requires. Returns false when
// libpng gave up.
bool Encode(const Pixels& picture, Encoding& encoding)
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
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, kFilter);
    png_set_compression_level(png, kLevel);
    png_set_compression_mem_level(png, kMemoryLevel);
    png_write_info(png, info);
    // 0xffRRGGBB in a 32-bit word: the unused byte is dropped, and the channels are
    // reordered where memory holds them blue first.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_bgr(png);
#else
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(picture.first + y * picture.stride));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

QByteArray EncodeRgb32Png(const uint32_t* pixels, int width, int height, std::ptrdiff_t stride)
{
    QByteArray bytes;
    Encoding encoding{&bytes};
    if (!Encode({pixels, width, height, stride}, encoding)) {
        if (encoding.outOfMemory)
            throw std::bad_alloc();
        throw AppError(std::string("PNG: ") + encoding.problem);
    }
    return bytes;
}

QByteArray EncodeRgbPng(const PixelPicture& picture)
{
    return EncodeRgb32Png(picture.pixels.data(), picture.width, picture.height, picture.width);
}
