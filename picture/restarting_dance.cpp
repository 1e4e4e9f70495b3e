#include "picture/restarting_dance.h"

#include <algorithm>

#include "platform/convert.h"
#include "platform/errors.h"

RestartingDance::SizedDance::SizedDance(RandomSource& random, int width, int height, int threads)
    : picture(width, height, kScreenGround),
      transposed(picture),
      session(random, transposed, threads)
{
}

RestartingDance::RestartingDance(RandomSource& random, const LinesFields& fields, int width, int height,
                                 const DanceOptions& options, int threads)
    : random_(random),
      fields_(fields),
      threads_(threads),
      sized_(std::make_unique<SizedDance>(random, width, height, threads))
{
    begun_ = LinesWhereACellFits(options);
}

void RestartingDance::NewSize(int width, int height, const DanceOptions& options)
{
    // The old dance's memory is free before the new one is measured against the budget.
    sized_.reset();
    sized_ = std::make_unique<SizedDance>(random_, width, height, threads_);
    const bool started = begun_ ? LinesAtNewSize(options) : LinesWhereACellFits(options);
    begun_ = begun_ || started;
}

void RestartingDance::Tick(const DanceOptions& options)
{
    try {
        sized_->session.Tick(options);
        ++ticks_;
    } catch (...) {
        if (ticks_ == 0)
            throw;
        Lines(options);
    }
}

std::optional<uint32_t> RestartingDance::TickInterval() const
{
    // A size's session starts with the timer off, and only a Lines that got as far as
    // Interval sets it.
    const TimerSetting& timer = sized_->session.Timer();
    if (!timer.enabled || timer.interval == 0)
        return std::nullopt;
    return timer.interval;
}

// A Pixel size beyond the window's smaller side holds no dance there, but may once the
// window grows, so it leaves the picture unpainted. Any other failure is the dance's, and
// raises.
bool RestartingDance::LinesWhereACellFits(const DanceOptions& options)
{
    if (SmallerThanACell())
        return false;
    Lines(options);
    return true;
}

// The fields served at an earlier size, so a dance that cannot begin now fails for the size
// (smaller than one cell, or too big for the memory).
bool RestartingDance::LinesAtNewSize(const DanceOptions& options)
{
    try {
        Lines(options);
        return true;
    } catch (...) {
        return false;
    }
}

void RestartingDance::Lines(const DanceOptions& options)
{
    ticks_ = 0;
    sized_->session.Lines(fields_, options);
}

// Whether the Pixel size, where it reads as a number, is beyond the picture's smaller side;
// one that does not read is Lines' to report.
bool RestartingDance::SmallerThanACell() const
{
    try {
        return StrToInt(fields_.dance.side) > std::min(sized_->picture.Width(), sized_->picture.Height());
    } catch (const ConversionError&) {
        return false;
    }
}
