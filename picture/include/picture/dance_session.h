#pragma once
// One dance session: what lies between the model and a front end (the window, its full
// screen view, the renderer and the screensaver). It owns the current dance, the walk's
// and painting's scratch, painting's record of what it left on the picture and the pool of
// threads its passes share, and offers the run's steps: Lines from the texts of the
// fields, the timer setting Lines leaves, and the tick. The front end keeps the random
// source (the program's one sequence, which outlives every session step) and the picture
// surface, and hands each step the options as they are when it starts.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "picture/paint_state.h"
#include "picture/picture_surface.h"
#include "picture/pixel_box.h"
#include "platform/row_pool.h"
#include "simulation/dance_options.h"
#include "simulation/dance_setup.h"
#include "simulation/defaults.h"
#include "simulation/growth_pass.h"
#include "simulation/strongest_values.h"
#include "simulation/worm_dance.h"

// The fields Lines reads, as typed: N worms, Pixel size, Length, "* lastVal", then
// Interval and "1 run".
struct LinesFields {
    DanceFields dance;
    std::string interval = kDefaults.interval;
    bool single = false;   // "1 run"
};

// The memory a front end's run takes beside the dance and its picture (a renderer's frames
// and animation), and the budget the three must fit in: DanceMemoryBudget() as the front
// end read it (a run that builds one dance reads it once), or none to read it afresh.
struct RunRoom {
    uint64_t besideDance = 0;
    std::optional<uint64_t> budget;
};

// What the timer is to be: its period in milliseconds (0: no ticks) and whether it runs.
struct TimerSetting {
    uint32_t interval = 0;
    bool enabled = false;
    friend bool operator==(const TimerSetting&, const TimerSetting&) = default;
};

// Whether a tick repaints the picture. One that does not leaves the picture and
// painting's record as the last paint left them, so the next paint covers every cell
// changed since: a run that shows only its last picture paints only that one.
enum class Repaint { Yes, No };

class DanceSession {
public:
    // No dance yet; the timer setting is the window's at start-up (the default Interval,
    // off). `random` and `surface` outlive the session. Large passes are shared by
    // `threads` threads (the calling one among them; 1 keeps every pass on it), each part
    // worth `workPerPart` cells of work or more.
    DanceSession(RandomSource& random, PictureSurface& surface, int threads = 1,
                 int64_t workPerPart = RowPool::kDefaultWorkPerPart);

    // The Lines action. Reads N worms, Pixel size, Length and "* lastVal" in that order and
    // builds the new dance (the first field that does not convert, or a refused parameter,
    // raises and leaves the old dance and the timer setting as they were); the new dance
    // replaces the old; then its first generation (no fading before it), its first
    // picture, and only then Interval (a negative one is 2^32 plus its value) and "1 run"
    // for the timer setting. An error ends Lines where it arises: after the new dance is
    // built it stays, and an unreadable Interval leaves the timer setting as it was.
    // The dance is refused, with the run, when it does not fit `room`.
    void Lines(const LinesFields& fields, const DanceOptions& options, const RunRoom& room = {});

    // A tick: converts the Fade factor, fades by it, grows a generation, repaints (unless
    // told not to). An error ends it where it arises: a Fade factor that does not convert
    // changes nothing. Without a dance it does nothing, and reads no option.
    void Tick(const DanceOptions& options, Repaint repaint = Repaint::Yes);
    // A run that shows only its last picture: `ticks` ticks, of which only the last
    // repaints; `afterTick` is told how many have run after each. An error ends the run
    // where it arises.
    void TicksPaintingLast(const DanceOptions& options, uint64_t ticks,
                           const std::function<void(uint64_t done)>& afterTick = {});

    // The timer setting the last Lines that got that far left; the front end applies it.
    const TimerSetting& Timer() const { return timer_; }
    // The pixels of the surface's bitmap the paints since the last call wrote (empty when
    // none did), so a front end can show only those; it says nothing of a bitmap the surface
    // made anew, which the front end shows whole.
    PixelBox TakeChanged() { return std::exchange(paint_.changed, PixelBox{}); }
    bool HasDance() const { return dance_ != nullptr; }
    // The current dance; null before the first Lines that built one.
    const cWormDance* Dance() const { return dance_.get(); }

private:
    RandomSource& random_;
    PictureSurface& surface_;
    std::unique_ptr<cWormDance> dance_;
    StrokeFrames frames_;
    StrongestValues strongest_;   // the last generation's, for its paint
    PaintState paint_;
    TimerSetting timer_;
    RowPool pool_;
};
