/*
 * Turns pixel pictures into palette-indexed frames and streams them through giflib into a looping
 * GIF. IndexGifFrame gathers a picture's colours in a small hash table and falls back to giflib's
 * quantizer past 256; it shares no state with the animation. The constructor writes the screen
 * descriptor and loop extension, Add appends one image at a time, and Finish closes the encoder
 * before the file. What giflib emits goes through Output::Write, which keeps the first file error
 * so that Output::Fail can report it ahead of giflib's own.
 */
#include "picture_files/gif_animation.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <new>
#include <span>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/file_writer.h"

namespace {

constexpr int kMostColours = 256;

// A picture's colours, each with its index in the order they first appear, up to
// kMostColours: an open-addressed table twice as large as it can get. Colours are kept
// opaque, and so never 0, which marks a free slot.
class Colours {
public:
    // The index of `pixel`'s colour, added where it is new; -1 once there would be more
    // than kMostColours.
    int IndexOf(uint32_t pixel)
    {
        // Pixels that differ only in alpha share an entry: 0x00102030 and 0xFF102030 both become
        // 0xFF102030.
        const uint32_t colour = pixel | 0xFF000000u;
        // The product's top 9 bits pick the home slot, 0 to 511.
        uint32_t at = (colour * 0x9E3779B1u) >> (32 - kSlotBits);
        // A taken slot sends the search to the next one, wrapping from 511 to 0. At most 256 of
        // the 512 slots fill, so a free one always ends the loop.
        for (; slots_[at].colour != 0; at = (at + 1) & (kSlots - 1)) {
            if (slots_[at].colour == colour)
                return slots_[at].index;
        }
        // Tested only after the search, so a colour already in a full table still gets its index.
        if (size_ == kMostColours)
            return -1;
        slots_[at] = {colour, static_cast<uint8_t>(size_)};
        order_[static_cast<std::size_t>(size_)] = colour;
        return size_++;
    }

    int Size() const { return size_; }
    uint32_t Colour(int index) const { return order_[static_cast<std::size_t>(index)]; }

private:
    static constexpr uint32_t kSlotBits = 9;
    static constexpr uint32_t kSlots = 1u << kSlotBits;
    struct Slot {
        uint32_t colour = 0;
        uint8_t index = 0;
    };
    std::array<Slot, kSlots> slots_{};
    // The colours again, by index, so the frame's table can be written without searching the
    // slots.
    std::array<uint32_t, kMostColours> order_{};
    int size_ = 0;
};

// The smallest table GIF can store that holds `count` colours: a power of two, 2 at least.
int TableSize(int count)
{
    // 5 colours give 8, 200 give 256, and 0 or 1 give 2.
    int size = 2;
    while (size < count)
        size *= 2;
    return size;
}

// A picture of more colours than a table holds: giflib's median cut chooses 256.
void Quantized(const PixelPicture& picture, GifFrame& frame)
{
    const std::size_t pixels = picture.pixels.size();
    std::vector<GifByteType> red(pixels);
    std::vector<GifByteType> green(pixels);
    std::vector<GifByteType> blue(pixels);
    for (std::size_t k = 0; k < pixels; ++k) {
        red[k] = static_cast<GifByteType>(picture.pixels[k] >> 16);
        green[k] = static_cast<GifByteType>(picture.pixels[k] >> 8);
        blue[k] = static_cast<GifByteType>(picture.pixels[k]);
    }
    std::array<GifColorType, kMostColours> table{};
    // Passed in as the most colours wanted; giflib puts the number it chose here.
    int size = kMostColours;
    // Fills frame.indices from the start, replacing whatever IndexGifFrame had written before it
    // met the 257th colour.
    if (GifQuantizeBuffer(static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height), &size,
                          red.data(), green.data(), blue.data(), frame.indices.data(), table.data()) != GIF_OK)
        throw AppError("GIF: the colours could not be chosen");
    // Entries past the chosen colours stay zero: 200 colours take 256 entries, 768 bytes, of which
    // the last 168 are padding.
    frame.colours.assign(static_cast<std::size_t>(TableSize(size)) * 3, 0);
    for (int k = 0; k < size; ++k) {
        frame.colours[static_cast<std::size_t>(k) * 3] = table[static_cast<std::size_t>(k)].Red;
        frame.colours[static_cast<std::size_t>(k) * 3 + 1] = table[static_cast<std::size_t>(k)].Green;
        frame.colours[static_cast<std::size_t>(k) * 3 + 2] = table[static_cast<std::size_t>(k)].Blue;
    }
}

// "NETSCAPE2.0" with a loop count of 0: the animation loops for ever.
constexpr char kLoopApplication[] = "NETSCAPE2.0";
constexpr GifByteType kLoopForEver[] = {1, 0, 0};

} // namespace

// What giflib's write callback needs. giflib holds a bare pointer to it as UserData, so it must
// outlive the encoder.
struct GifAnimation::Output {
    std::string path;
    StreamedFile file;
    std::string problem;   // why the file could not be written, once it could not

    static int Write(GifFileType* gif, const GifByteType* data, int size)
    {
        auto* output = static_cast<Output*>(gif->UserData);
        // After one failure nothing more is written, so the first problem is the one kept, even
        // when closing the encoder tries to write again.
        if (!output->problem.empty())
            return 0;
        output->problem = output->file.Write({reinterpret_cast<const char*>(data), static_cast<std::size_t>(size)});
        // A count short of `size` is how giflib learns that the write failed.
        return output->problem.empty() ? size : 0;
    }

    // giflib's failure, told as the file's own where writing it failed.
    [[noreturn]] void Fail(int error) const
    {
        if (!problem.empty())
            throw AppError("Cannot write '" + path + "': " + problem);
        if (error == E_GIF_ERR_NOT_ENOUGH_MEM)
            throw std::bad_alloc();
        throw AppError(std::string("GIF: ") + GifErrorString(error));
    }
};

GifFrame IndexGifFrame(const PixelPicture& picture)
{
    GifFrame frame{picture.width, picture.height, {}, std::vector<uint8_t>(picture.pixels.size())};
    Colours colours;
    uint32_t last = 0;
    int index = 0;
    for (std::size_t k = 0; k < picture.pixels.size(); ++k) {
        // Runs of one colour are the common case.
        if (k == 0 || picture.pixels[k] != last) {
            last = picture.pixels[k];
            index = colours.IndexOf(last);
            if (index < 0) {
                Quantized(picture, frame);
                return frame;
            }
        }
        frame.indices[k] = static_cast<uint8_t>(index);
    }
    // An empty picture still gets a table of two zero entries.
    frame.colours.assign(static_cast<std::size_t>(TableSize(colours.Size())) * 3, 0);
    for (int k = 0; k < colours.Size(); ++k) {
        const uint32_t colour = colours.Colour(k);
        frame.colours[static_cast<std::size_t>(k) * 3] = static_cast<uint8_t>(colour >> 16);
        frame.colours[static_cast<std::size_t>(k) * 3 + 1] = static_cast<uint8_t>(colour >> 8);
        frame.colours[static_cast<std::size_t>(k) * 3 + 2] = static_cast<uint8_t>(colour);
    }
    return frame;
}

uint64_t GifAnimation::FrameBytes(int width, int height)
{
    // The frame's indices, and the median cut's three channels and its own boxes.
    const uint64_t pixels = static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0));
    // Widened to 64 bits before multiplying, so large sizes do not overflow int. 1920 x 1080 gives
    // 10,368,000 + 1,048,576 = 11,416,576 bytes; a negative side counts as 0.
    return 5 * pixels + (uint64_t{1} << 20);
}

int GifAnimation::DelayCentiseconds(uint64_t index, int frameMilliseconds)
{
    const auto end = [frameMilliseconds](uint64_t frames) {
        return (frames * static_cast<uint64_t>(frameMilliseconds) + 5) / 10;
    };
    // At 25 ms the ends fall at 3, 5 and 8, so the delays run 3, 2, 3; rounding each frame alone
    // would give 3 every time and drift.
    return static_cast<int>(end(index + 1) - end(index));
}

GifAnimation::GifAnimation(const std::string& path, int width, int height, int frameMilliseconds)
    : path_(path), frameMilliseconds_(frameMilliseconds), output_(std::make_unique<Output>())
{
    // Set before the encoder opens, as Fail names the path in its message.
    output_->path = path;
    if (const std::string problem = output_->file.Open(path); !problem.empty())
        throw AppError("Cannot write '" + path + "': " + problem);
    int error = 0;
    gif_ = EGifOpen(output_.get(), Output::Write, &error);
    if (gif_ == nullptr)
        output_->Fail(error);
    // Extension blocks belong to GIF89a, and the version goes out with the screen descriptor, so
    // it is chosen first.
    EGifSetGifVersion(gif_, true);
    // No table for the whole file: each frame brings its own.
    if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) != GIF_OK ||
        EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_, sizeof kLoopApplication - 1, kLoopApplication) != GIF_OK ||
        EGifPutExtensionBlock(gif_, sizeof kLoopForEver, kLoopForEver) != GIF_OK ||
        EGifPutExtensionTrailer(gif_) != GIF_OK) {
        // Read before closing, which frees gif_. The close has to happen here because the
        // destructor does not run when a constructor throws.
        const int failed = gif_->Error;
        EGifCloseFile(std::exchange(gif_, nullptr), &error);
        output_->Fail(failed);
    }
}

GifAnimation::~GifAnimation()
{
    // Null after Finish. Otherwise closing may still write through output_, which is alive until
    // this body ends.
    if (gif_ != nullptr) {
        int error = 0;
        EGifCloseFile(gif_, &error);
    }
}

void GifAnimation::Add(const GifFrame& frame)
{
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = DelayCentiseconds(frames_, frameMilliseconds_);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);

    // The table must hold a power of two of entries, 256 at most: GifMakeMapObject refuses other
    // counts, and the array below has no room for more.
    const int tableSize = static_cast<int>(frame.colours.size() / 3);
    std::array<GifColorType, kMostColours> table{};
    for (int k = 0; k < tableSize; ++k)
        table[static_cast<std::size_t>(k)] = {frame.colours[static_cast<std::size_t>(k) * 3],
                                              frame.colours[static_cast<std::size_t>(k) * 3 + 1],
                                              frame.colours[static_cast<std::size_t>(k) * 3 + 2]};
    ColorMapObject* map = GifMakeMapObject(tableSize, table.data());
    if (map == nullptr)
        throw std::bad_alloc();
    // The control block applies to the image that follows it, so it goes first.
    bool written = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK &&
                   EGifPutImageDesc(gif_, 0, 0, frame.width, frame.height, false, map) == GIF_OK;
    // giflib has made its own copy of the map by now; freeing it here covers the failing path too.
    GifFreeMapObject(map);
    for (int y = 0; written && y < frame.height; ++y) {
        // giflib's parameter is not const, hence the cast. Row y starts at y * width, so the
        // indices must number width * height.
        auto* row = const_cast<GifPixelType*>(frame.indices.data() + static_cast<std::size_t>(y) *
                                                                        static_cast<std::size_t>(frame.width));
        written = EGifPutLine(gif_, row, frame.width) == GIF_OK;
    }
    if (!written)
        output_->Fail(gif_->Error);
    // Counted only once the whole frame is written, as the next delay is worked out from it.
    ++frames_;
}

void GifAnimation::Finish()
{
    int error = 0;
    // Closing writes the GIF's trailer, so it comes before the file's own Finish. gif_ is left
    // null, which keeps the destructor from closing it again and rules out a later Add.
    const int closed = EGifCloseFile(std::exchange(gif_, nullptr), &error);
    if (closed != GIF_OK || !output_->problem.empty())
        output_->Fail(error);
    if (const std::string problem = output_->file.Finish(); !problem.empty())
        throw AppError("Cannot write '" + path_ + "': " + problem);
}
