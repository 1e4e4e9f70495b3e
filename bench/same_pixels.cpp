// wd_same_pixels A B: whether two pictures hold the same pixels, whatever their files'
// bytes: two PNG files, or two animated WebP files frame by frame as shown. Prints what
// differs; exits 0 when the pixels are the same, 1 when they differ, 2 when a file cannot
// be read.

#include <png.h>
#include <webp/demux.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A picture or an animation's frames as shown, 8-bit RGBA.
struct Frames {
    // Stays false until a decode succeeds, so the other fields mean something only once this is
    // true.
    bool read = false;
    int width = 0;
    int height = 0;
    // Each frame holds width * height * 4 bytes, rows packed without padding; a PNG gives a single
    // frame.
    std::vector<std::vector<uint8_t>> frames;
};

// A file that cannot be opened gives an empty vector, which both decoders then reject.
std::vector<uint8_t> FileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Frames ReadPng(const std::vector<uint8_t>& bytes)
{
    Frames picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return picture;
    // Set before the buffer is sized, since PNG_IMAGE_SIZE depends on the format. Palette, grey
    // and RGB files are all converted to RGBA, so how a PNG stores its colours does not matter.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return picture;
    }
    picture = {true, static_cast<int>(image.width), static_cast<int>(image.height), {std::move(pixels)}};
    return picture;
}

Frames ReadWebp(const std::vector<uint8_t>& bytes)
{
    Frames animation;
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return animation;
    options.color_mode = MODE_RGBA;
    // Only points into `bytes`, which must outlive the decoder.
    const WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    WebPAnimInfo info;
    if (decoder == nullptr || !WebPAnimDecoderGetInfo(decoder, &info)) {
        WebPAnimDecoderDelete(decoder);
        return animation;
    }
    animation.width = static_cast<int>(info.canvas_width);
    animation.height = static_cast<int>(info.canvas_height);
    // Widened before multiplying, so a large canvas does not overflow int.
    const std::size_t size = static_cast<std::size_t>(animation.width) * static_cast<std::size_t>(animation.height) * 4;
    animation.read = true;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* pixels = nullptr;
        int shownUntil = 0;
        // The decoder owns the buffer and reuses it for the next frame, hence the copy below. It
        // holds the whole canvas after blending, so files that split their frames differently can
        // still match. The timestamp is dropped: timing is not compared.
        if (!WebPAnimDecoderGetNext(decoder, &pixels, &shownUntil)) {
            // One bad frame makes the whole file unreadable, even if earlier ones decoded.
            animation.read = false;
            break;
        }
        animation.frames.emplace_back(pixels, pixels + size);
    }
    WebPAnimDecoderDelete(decoder);
    return animation;
}

Frames Read(const char* path)
{
    const std::vector<uint8_t> bytes = FileBytes(path);
    const Frames png = ReadPng(bytes);
    return png.read ? png : ReadWebp(bytes);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s A B (two PNG files, or two animated WebP files)\n", argv[0]);
        return 2;
    }
    const Frames a = Read(argv[1]);
    const Frames b = Read(argv[2]);
    for (const auto& [frames, path] : {std::pair{&a, argv[1]}, std::pair{&b, argv[2]}}) {
        if (!frames->read) {
            std::fprintf(stderr, "%s: cannot read '%s' as a PNG or an animated WebP\n", argv[0], path);
            return 2;
        }
    }
    // The loops below index b by a's sizes, so this must come first.
    if (a.width != b.width || a.height != b.height || a.frames.size() != b.frames.size()) {
        std::printf("%dx%d with %zu frames against %dx%d with %zu frames\n", a.width, a.height, a.frames.size(), b.width,
                    b.height, b.frames.size());
        return 1;
    }
    int status = 0;
    for (std::size_t k = 0; k < a.frames.size(); ++k) {
        std::size_t differing = 0;
        // Steps one pixel at a time: a 2 x 1 frame has 8 bytes, visited at i = 0 and 4. A pixel
        // counts once however many of its channels differ.
        for (std::size_t i = 0; i < a.frames[k].size(); i += 4)
            differing += a.frames[k][i] != b.frames[k][i] || a.frames[k][i + 1] != b.frames[k][i + 1] ||
                         a.frames[k][i + 2] != b.frames[k][i + 2] || a.frames[k][i + 3] != b.frames[k][i + 3];
        if (differing != 0) {
            // Goes on to the later frames, so each differing one is listed, counted from 0.
            std::printf("frame %zu: %zu pixels differ\n", k, differing);
            status = 1;
        }
    }
    return status;
}
