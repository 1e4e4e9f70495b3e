#pragma once
// A one-line progress bar for long runs, redrawn in place on a terminal.

#include <chrono>
#include <cstdint>
#include <cstdio>

class ProgressBar {
public:
    // Draws on `out` only when `enabled`, and only once `delay` has passed since it was
    // made: short runs print nothing.
    ProgressBar(std::FILE* out, bool enabled, std::chrono::milliseconds delay = std::chrono::seconds(1));
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void Update(uint64_t done, uint64_t total);
    // Ends the bar's line, if a bar was drawn, so that what follows starts on a line of
    // its own.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;

    std::FILE* out_;
    bool enabled_;
    Clock::time_point start_;
    Clock::duration delay_;
    Clock::time_point lastDrawn_{};
    bool shown_ = false;
};
