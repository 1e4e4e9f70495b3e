#pragma once
// The screensaver's run policy over a dance session: one dance at a time on a picture of
// the window's size, started again whenever a tick fails, so the screen never stands still
// on a stale picture (the random source goes on, so it is another dance). A dance that
// fails at its first tick raises: it would only fail again. A window that changes size
// gets a new picture and a new dance. A window smaller than one cell (a preview may be)
// stays black until it grows, from the start as later. Until a dance has begun, the fields
// have not served, so one that cannot begin for anything but the window's size raises;
// once one has, a size no dance fits (smaller than one cell, or too big for the memory)
// leaves the picture black until the next change. The front end keeps the window: it puts
// the picture there and times the ticks.

#include <cstdint>
#include <memory>
#include <optional>

#include "picture/dance_session.h"
#include "picture/pixel_surface.h"
#include "picture/transposed_surface.h"
#include "simulation/dance_options.h"
#include "simulation/random_source.h"

class RestartingDance {
public:
    // The first dance, Lines from `fields` on a picture of `width` x `height` (black where
    // it is smaller than one cell). `random`, the program's one sequence through every
    // dance, outlives this; each dance's passes are shared by `threads` threads.
    RestartingDance(RandomSource& random, const LinesFields& fields, int width, int height,
                    const DanceOptions& options, int threads = 1);

    // A new size of the window: the old dance and its picture go, then a new dance on a
    // picture of the new size, or none (black) where it cannot begin.
    void NewSize(int width, int height, const DanceOptions& options);
    // A tick of the dance, when TickInterval() says one is due; one that fails starts a new
    // dance, unless it was the dance's first, which raises (as does a new dance that fails).
    // Without a dance, nothing.
    void Tick(const DanceOptions& options);

    // The milliseconds from one tick's start to the next's; none while no dance runs, or
    // when Lines left the timer off or at 0.
    std::optional<uint32_t> TickInterval() const;
    // The picture: empty where no dance began, which the window shows black.
    const PixelPicture& Picture() const { return sized_->picture.Picture(); }
    // The pixels of Picture() the paints since the last call (or the last new size) wrote.
    PixelBox TakeChanged() { return sized_->session.TakeChanged(); }

private:
    // A picture of the window's size and the session that dances on it.
    struct SizedDance {
        SizedDance(RandomSource& random, int width, int height, int threads);
        PixelSurface picture;        // outlives the session's dance, which refers to it
        TransposedSurface transposed;
        DanceSession session;
    };

    // The size's dance where one cell fits, as at the start; whether it began.
    bool LinesWhereACellFits(const DanceOptions& options);
    // The size's dance, whatever keeps it from beginning; whether it began.
    bool LinesAtNewSize(const DanceOptions& options);
    void Lines(const DanceOptions& options);
    bool SmallerThanACell() const;

    RandomSource& random_;
    const LinesFields fields_;
    const int threads_;
    std::unique_ptr<SizedDance> sized_;
    bool begun_ = false;   // a dance has begun, at any size: the fields have served
    uint64_t ticks_ = 0;   // since the dance began
};
