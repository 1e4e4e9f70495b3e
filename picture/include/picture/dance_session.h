#pragma once
// One dance session: what lies between the model and a front end (the window, the
// renderer). It owns the current dance, the walk's and painting's scratch and painting's
// record of what it left on the picture, and offers the run's steps: Lines from the texts
// of the fields, the timer setting Lines leaves, and the tick. The front end keeps the
// random source (the program's one sequence, which outlives every session step), the
// picture surface and the live options; the options are handed to each step, which reads
// them as it goes, so a step can as well be given a snapshot fixed at its start.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "picture/paint_state.h"
#include "picture/picture_surface.h"
#include "simulation/dance_setup.h"
#include "simulation/defaults.h"
#include "simulation/growth_pass.h"
#include "simulation/live_options.h"
#include "simulation/worm_dance.h"

// The fields Lines reads, as typed: N worms, Pixel size, Length, "* lastVal", then
// Interval and "1 run".
struct LinesFields {
    DanceFields dance;
    std::string interval = kDefaults.interval;
    bool single = false;   // "1 run"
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
    // off). `random` and `surface` outlive the session.
    DanceSession(RandomSource& random, PictureSurface& surface);

    // The Lines action. Reads N worms, Pixel size, Length and "* lastVal" in that order and
    // builds the new dance (the first field that does not convert, or a refused parameter,
    // raises and leaves the old dance and the timer setting as they were); the new dance
    // replaces the old; then its first generation (no fading before it), its first
    // picture, and only then Interval (a negative one is 2^32 plus its value) and "1 run"
    // for the timer setting. An error ends Lines where it arises: after the new dance is
    // built it stays, and an unreadable Interval leaves the timer setting as it was.
    // `runBytes` is what the front end's run takes beside the dance and its picture (a
    // renderer's frames and animation), refused with the dance when it does not fit in
    // `budget` (DanceMemoryBudget() as the front end read it, or none to read it afresh).
    void Lines(const LinesFields& fields, const LiveOptions& options, uint64_t runBytes = 0,
               std::optional<uint64_t> budget = std::nullopt);

    // A tick: fades by the fade factor, grows a generation, repaints (unless told not
    // to). An error ends it where it arises. Without a dance it does nothing.
    void Tick(const LiveOptions& options, Repaint repaint = Repaint::Yes);

    // The timer setting the last Lines that got that far left; the front end applies it.
    const TimerSetting& Timer() const { return timer_; }
    bool HasDance() const { return dance_ != nullptr; }
    // The current dance; null before the first Lines that built one.
    const cWormDance* Dance() const { return dance_.get(); }

private:
    RandomSource& random_;
    PictureSurface& surface_;
    std::unique_ptr<cWormDance> dance_;
    StrokeFrames frames_;
    PaintState paint_;
    TimerSetting timer_;
};
