// The web page's way into the dance session: a C API for the page's JavaScript. The page
// keeps one WebDance; it hands over the field texts, then asks for Lines or a tick with the
// check boxes as they are at that moment, and shows the picture, the timer setting and the
// error text this leaves. Every step and rule is the session's; this file only carries
// values across.

#include <emscripten/emscripten.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "picture/dance_session.h"
#include "picture/pixel_surface.h"
#include "picture/transposed_surface.h"
#include "platform/app_title.h"
#include "platform/error_message.h"
#include "platform/errors.h"

namespace {

// The texts the page hands over, in the order of this list.
enum Text { kWorms, kPixelSize, kLength, kLastVal, kInterval, kFade, kTextCount };

// The check boxes, one bit each.
enum Box : int { kSingle = 1, kBoundaries = 2, kCircular = 4, kWhite = 8, kWormhate = 16 };

} // namespace

struct WebDance {
    WebDance(int width, int height, uint32_t seed)
        : random(RandomSource::Seeded(seed)), picture(width, height), turned(picture), session(random, turned, 1)
    {
    }

    DanceOptions Options(int boxes) const
    {
        DanceOptions options;
        options.boundaries = (boxes & kBoundaries) != 0;
        options.circular = (boxes & kCircular) != 0;
        options.white = (boxes & kWhite) != 0;
        options.wormhate = (boxes & kWormhate) != 0;
        options.fadeFactor = texts[kFade];
        return options;
    }

    // Runs a step; false, with the error box's text kept, when it raised.
    template <class Step>
    bool Guarded(Step&& step)
    {
        try {
            step();
            return true;
        } catch (...) {
            error = DisplayMessage(ErrorMessage(std::current_exception()));
            return false;
        }
    }

    // The one sequence the page's dances draw from, as the renderer seeds it; the picture,
    // turned as the renderer's, so that a picture of any shape is covered.
    RandomSource random;
    PixelSurface picture;
    TransposedSurface turned;
    DanceSession session;
    std::string texts[kTextCount] = {kDefaults.nWorms,   kDefaults.side,     kDefaults.maxLength,
                                     kDefaults.rcRange,  kDefaults.interval, kDefaults.fadeFactor};
    std::string error;
    std::vector<uint8_t> rgba;   // the picture as the canvas takes it
};

extern "C" {

// A page's dance on a picture of `width` x `height` pixels, its sequence seeded with `seed`
// (1 is the program's own start). Null when it cannot be made.
EMSCRIPTEN_KEEPALIVE WebDance* wd_create(int width, int height, uint32_t seed)
{
    try {
        return new WebDance(width, height, seed);
    } catch (...) {
        return nullptr;
    }
}

EMSCRIPTEN_KEEPALIVE void wd_destroy(WebDance* dance) { delete dance; }

// Field `text` (see Text) as typed: `length` bytes of UTF-8, NULs included.
EMSCRIPTEN_KEEPALIVE int wd_set_text(WebDance* dance, int text, const char* bytes, int length)
{
    if (text < 0 || text >= kTextCount || length < 0)
        return 0;
    return dance->Guarded([&] { dance->texts[text].assign(bytes, static_cast<std::size_t>(length)); });
}

// The Lines press, with the check boxes `boxes` (see Box). 1 when it succeeded.
EMSCRIPTEN_KEEPALIVE int wd_lines(WebDance* dance, int boxes)
{
    return dance->Guarded([&] {
        LinesFields fields;
        fields.dance.nWorms = dance->texts[kWorms];
        fields.dance.side = dance->texts[kPixelSize];
        fields.dance.maxLength = dance->texts[kLength];
        fields.dance.rcRange = dance->texts[kLastVal];
        fields.interval = dance->texts[kInterval];
        fields.single = (boxes & kSingle) != 0;
        dance->session.Lines(fields, dance->Options(boxes));
    });
}

// A timer tick. 1 when it succeeded.
EMSCRIPTEN_KEEPALIVE int wd_tick(WebDance* dance, int boxes)
{
    return dance->Guarded([&] { dance->session.Tick(dance->Options(boxes)); });
}

// `ticks` ticks painting only the last, as the renderer's run does. 1 when all succeeded.
EMSCRIPTEN_KEEPALIVE int wd_ticks(WebDance* dance, int boxes, double ticks)
{
    return dance->Guarded(
        [&] { dance->session.TicksPaintingLast(dance->Options(boxes), static_cast<uint64_t>(ticks)); });
}

// The timer setting the last Lines that got that far left.
EMSCRIPTEN_KEEPALIVE uint32_t wd_timer_interval(const WebDance* dance) { return dance->session.Timer().interval; }
EMSCRIPTEN_KEEPALIVE int wd_timer_enabled(const WebDance* dance) { return dance->session.Timer().enabled ? 1 : 0; }
// Which dance is shown (0: none yet): another after each Lines that built one.
EMSCRIPTEN_KEEPALIVE uintptr_t wd_dance_id(const WebDance* dance)
{
    return reinterpret_cast<uintptr_t>(dance->session.Dance());
}

// The text the error box shows for the last failure, and its length in bytes.
EMSCRIPTEN_KEEPALIVE const char* wd_error(const WebDance* dance) { return dance->error.data(); }
EMSCRIPTEN_KEEPALIVE int wd_error_length(const WebDance* dance) { return static_cast<int>(dance->error.size()); }

EMSCRIPTEN_KEEPALIVE int wd_width(const WebDance* dance) { return dance->picture.Width(); }
EMSCRIPTEN_KEEPALIVE int wd_height(const WebDance* dance) { return dance->picture.Height(); }

// The picture as RGBA bytes, row by row (the canvas's ImageData); white before the first
// paint. Null when memory ran out.
EMSCRIPTEN_KEEPALIVE const uint8_t* wd_rgba(WebDance* dance)
{
    const bool made = dance->Guarded([&] {
        const Bitmap bitmap = dance->picture.Canvas();
        dance->rgba.resize(static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height) * 4);
        uint8_t* out = dance->rgba.data();
        for (int y = 0; y < bitmap.height; ++y) {
            const uint32_t* row = bitmap.pixels + y * bitmap.stride;
            for (int x = 0; x < bitmap.width; ++x) {
                const uint32_t argb = row[x];
                *out++ = static_cast<uint8_t>(argb >> 16);
                *out++ = static_cast<uint8_t>(argb >> 8);
                *out++ = static_cast<uint8_t>(argb);
                *out++ = 0xFF;
            }
        }
    });
    return made ? dance->rgba.data() : nullptr;
}

// The error box's title: the program's name.
EMSCRIPTEN_KEEPALIVE const char* wd_title()
{
    static const std::string title = ApplicationTitle("wormdance");
    return title.c_str();
}

} // extern "C"
