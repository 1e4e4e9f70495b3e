/*
 * Draws a count on one terminal line by returning to the first column and writing over the old
 * text. Update decides whether a redraw is due, gets the width from Columns and the text from
 * Line, then blanks what a longer earlier line left. Finish breaks the line only where something
 * was drawn. The time, width and flag of the last drawing carry over from call to call without a
 * lock, so the calls belong on one thread.
 */
#include "tools/progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

namespace {
constexpr int kWidestBar = 40;
constexpr int kNarrowestBar = 5;
constexpr int kUsualColumns = 80;
// Redrawing more often only costs time; ten times a second looks smooth.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
} // namespace

ProgressBar::ProgressBar(std::FILE* out, bool enabled, std::string unit, int columns, std::chrono::milliseconds delay)
    : out_(out), enabled_(enabled), unit_(std::move(unit)), columns_(columns), start_(Clock::now()), delay_(delay)
{
}

// `total` must not be 0 and `done` must not exceed it: the shares divide by `total`, and the
// dashes are an unsigned difference. 50 of 200 ticks in 80 columns make an 18-character text and
// leave 58 for the bar, cut to 40, of which 10 are filled.
std::string ProgressBar::Line(uint64_t done, uint64_t total, const std::string& unit, int columns)
{
    const int room = columns - 1;
    const auto percent = static_cast<int>(static_cast<long double>(done) / total * 100);
    char percentText[8];
    std::snprintf(percentText, sizeof percentText, "%3d%%", percent);
    const std::string share = percentText;
    const std::string count = std::to_string(done) + "/" + std::to_string(total) + " " + unit;
    std::string text = share + "  " + count;
    if (static_cast<int>(text.size()) > room)
        text = share;
    if (static_cast<int>(text.size()) > room)
        return {};

    // "[", the bar, "] " and the text.
    int barWidth = room - static_cast<int>(text.size()) - 3;
    if (barWidth > kWidestBar)
        barWidth = kWidestBar;
    // The width may be negative here, so it is compared while still signed.
    if (barWidth < kNarrowestBar)
        return text;
    const auto filled = static_cast<std::size_t>(static_cast<long double>(done) / total * barWidth);
    std::string line(1, '[');
    line.append(filled, '#');
    line.append(static_cast<std::size_t>(barWidth) - filled, '-');
    line += "] ";
    line += text;
    return line;
}

int ProgressBar::Columns() const
{
    if (columns_ > 0)
        return columns_;
    winsize size{};
    if (ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS")) {
        const int n = std::atoi(columns);
        if (n > 0)
            return n;
    }
    return kUsualColumns;
}

void ProgressBar::Update(uint64_t done, uint64_t total)
{
    if (!enabled_ || total == 0)
        return;
    const auto now = Clock::now();
    if (now - start_ < delay_)
        return;
    // A call with `done` at `total` passes this limit, so the line can end on 100%.
    if (shown_ && done < total && now - lastDrawn_ < kRedrawEvery)
        return;
    lastDrawn_ = now;
    shown_ = true;

    const int columns = Columns();
    const std::string line = Line(done, total, unit_, columns);
    // Blanks over what is left of a longer line drawn before, when the terminal has
    // narrowed in between; no further than the new width allows.
    const std::size_t room = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
    const std::size_t reach = lastWidth_ < room ? lastWidth_ : room;
    const std::size_t blanks = reach > line.size() ? reach - line.size() : 0;
    std::fprintf(out_, "\r%s%s", line.c_str(), std::string(blanks, ' ').c_str());
    // Written again so that the cursor rests after the text, not after the blanks.
    if (blanks > 0)
        std::fprintf(out_, "\r%s", line.c_str());
    lastWidth_ = line.size();
    std::fflush(out_);
}

void ProgressBar::Finish()
{
    if (!shown_)
        return;
    std::fputc('\n', out_);
    std::fflush(out_);
    shown_ = false;
}
