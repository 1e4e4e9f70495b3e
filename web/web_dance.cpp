// The web page's way into the dance session: a C API for the page's JavaScript. The page
// keeps one WebDance; it hands over the field texts, then asks for Lines or a tick with the
// check boxes as they are at that moment, and shows the picture, the timer setting and the
// error text this leaves. Every step and rule is the session's; this file only carries
// values across.

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "picture/dance_session.h"
#include "picture/pixel_box.h"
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

// The picture's 0xAARRGGBB pixel as the canvas's RGBA bytes: in WebAssembly's
// little-endian memory, the word 0xFFBBGGRR.
constexpr uint32_t RgbaWord(uint32_t argb)
{
    return 0xFF000000u | ((argb & 0xFFu) << 16) | (argb & 0xFF00u) | ((argb >> 16) & 0xFFu);
}
static_assert(RgbaWord(0xFF123456u) == 0xFF563412u);

// `count` pixels into RGBA words, the two rows not overlapping: a loop that vectorises.
void PutRgba(const uint32_t* __restrict argb, uint32_t* __restrict rgba, int count)
{
    for (int i = 0; i < count; ++i)
        rgba[i] = RgbaWord(argb[i]);
}

PixelBox Whole(int width, int height) { return {0, 0, width, height}; }

PixelBox Within(const PixelBox& box, int width, int height)
{
    const PixelBox inside{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, width),
                          std::min(box.bottom, height)};
    return inside.Empty() ? PixelBox{} : inside;
}

} // namespace

// What the page shows, as wd_show leaves it; page.js reads it as 32-bit words in this
// order. The picture as RGBA bytes, row by row (the canvas's ImageData), and the box of
// it the paints since the last show changed; and the full screen's picture, one pixel for
// each cell of the dance that painted last (its top-left one, as the window's full screen
// takes it; none without a dance), and the box of cells changed. A box is left, top,
// right, bottom; the whole picture when it was made anew.
struct PageView {
    uintptr_t picture = 0;
    PixelBox changed;
    uintptr_t cells = 0;
    int32_t cellsWidth = 0;
    int32_t cellsHeight = 0;
    PixelBox cellsChanged;
};
static_assert(sizeof(uintptr_t) == 4 && sizeof(PageView) == 12 * 4, "page.js reads the view as 12 words");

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
    PageView view;
    std::vector<uint32_t> rgba;    // the picture as the canvas takes it
    std::vector<uint32_t> cells;   // one pixel for each cell, as the full screen's canvas takes it
    uint64_t drawnElsewhere = 0;  // the picture's as last shown
    int cellSide = 0;             // the cells' edge in pixels as last shown
    bool shownWhole = false;      // whether rgba and cells hold what the last show found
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

// Brings the page's view up to date with the paints since the last show (all of the
// picture the first time: white before the first paint), converting only what changed.
// 1 when it succeeded; when memory ran out, the next show converts everything.
EMSCRIPTEN_KEEPALIVE int wd_show(WebDance* dance)
{
    return dance->Guarded([&] {
        PageView& view = dance->view;
        const Bitmap bitmap = dance->picture.Canvas();
        const std::size_t pixels = static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height);
        const bool whole = !dance->shownWhole || dance->rgba.size() != pixels
                           || bitmap.drawnElsewhere != dance->drawnElsewhere;
        dance->shownWhole = false;
        dance->rgba.resize(pixels);
        const PixelBox changed = Within(dance->session.TakeChanged(), bitmap.width, bitmap.height);
        view.changed = whole ? Whole(bitmap.width, bitmap.height) : changed;
        for (int y = view.changed.top; y < view.changed.bottom; ++y) {
            PutRgba(bitmap.pixels + y * bitmap.stride + view.changed.left,
                    dance->rgba.data() + static_cast<std::size_t>(y) * bitmap.width + view.changed.left,
                    view.changed.Width());
        }

        // The dance's rows run along x and its columns along y (TransposedSurface).
        const cWormDance* shown = dance->session.Dance();
        const int side = shown && shown->side > 0 ? shown->side : 0;
        const int cellsWidth = side ? std::min(shown->rows, bitmap.width / side) : 0;
        const int cellsHeight = side ? std::min(shown->cols, bitmap.height / side) : 0;
        const bool newCells = whole || side != dance->cellSide || cellsWidth != view.cellsWidth
                              || cellsHeight != view.cellsHeight;
        dance->cells.resize(static_cast<std::size_t>(cellsWidth) * static_cast<std::size_t>(cellsHeight));
        dance->cellSide = side;
        view.cellsWidth = cellsWidth;
        view.cellsHeight = cellsHeight;
        view.cellsChanged = newCells ? Whole(cellsWidth, cellsHeight)
                            : changed.Empty() || side == 0
                                ? PixelBox{}
                                : Within({changed.left / side, changed.top / side, (changed.right - 1) / side + 1,
                                          (changed.bottom - 1) / side + 1},
                                         cellsWidth, cellsHeight);
        for (int y = view.cellsChanged.top; y < view.cellsChanged.bottom; ++y) {
            const uint32_t* row = bitmap.pixels + y * side * bitmap.stride;
            uint32_t* out = dance->cells.data() + static_cast<std::size_t>(y) * cellsWidth;
            for (int x = view.cellsChanged.left; x < view.cellsChanged.right; ++x)
                out[x] = RgbaWord(row[x * side]);
        }

        view.picture = reinterpret_cast<uintptr_t>(dance->rgba.data());
        view.cells = reinterpret_cast<uintptr_t>(dance->cells.data());
        dance->drawnElsewhere = bitmap.drawnElsewhere;
        dance->shownWhole = true;
    });
}

// The view the last show left (see PageView).
EMSCRIPTEN_KEEPALIVE const PageView* wd_view(const WebDance* dance) { return &dance->view; }

// The error box's title: the program's name.
EMSCRIPTEN_KEEPALIVE const char* wd_title()
{
    static const std::string title = ApplicationTitle("wormdance");
    return title.c_str();
}

} // extern "C"
