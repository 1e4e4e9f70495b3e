#pragma once
// A one-line progress bar for long runs, redrawn in place on a terminal, never wider than
// the terminal: a narrow one gets a shorter bar, then the count alone, then the percentage.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class ProgressBar {
public:
    // Draws on `out` only when `enabled`, and only once `delay` has passed since it was
    // made: short runs print nothing. `unit` names what is counted ("ticks"). `columns` is
    // the width to fit; 0 asks the terminal at each redraw (TIOCGWINSZ, else COLUMNS, else
    // 80), so the bar follows a resized window.
    ProgressBar(std::FILE* out, bool enabled, std::string unit, int columns = 0,
                std::chrono::milliseconds delay = std::chrono::seconds(1));
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void Update(uint64_t done, uint64_t total);
    // Ends the bar's line, if a bar was drawn, so that what follows starts on a line of
    // its own.
    void Finish();

    // The line drawn for `done` of `total` in `columns` columns, without the carriage
    // return: at most columns - 1 characters, as a terminal may wrap on the last column.
    static std::string Line(uint64_t done, uint64_t total, const std::string& unit, int columns);

private:
    using Clock = std::chrono::steady_clock;

    int Columns() const;

    std::FILE* out_;
    bool enabled_;
    std::string unit_;
    int columns_;
    Clock::time_point start_;
    Clock::duration delay_;
    Clock::time_point lastDrawn_{};
    std::size_t lastWidth_ = 0;
    bool shown_ = false;
};
