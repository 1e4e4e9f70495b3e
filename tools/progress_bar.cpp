#include "tools/progress_bar.h"

#include <string>

namespace {
constexpr int kBarWidth = 40;
// Redrawing more often only costs time; ten times a second looks smooth.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
} // namespace

ProgressBar::ProgressBar(std::FILE* out, bool enabled, std::chrono::milliseconds delay)
    : out_(out), enabled_(enabled), start_(Clock::now()), delay_(delay)
{
}

void ProgressBar::Update(uint64_t done, uint64_t total)
{
    if (!enabled_ || total == 0)
        return;
    const auto now = Clock::now();
    if (now - start_ < delay_)
        return;
    if (shown_ && done < total && now - lastDrawn_ < kRedrawEvery)
        return;
    lastDrawn_ = now;
    shown_ = true;

    const auto filled = static_cast<int>(static_cast<long double>(done) / total * kBarWidth);
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#')
        + std::string(static_cast<std::size_t>(kBarWidth - filled), '-');
    const auto percent = static_cast<int>(static_cast<long double>(done) / total * 100);
    std::fprintf(out_, "\r[%s] %3d%%  %llu/%llu ticks", bar.c_str(), percent,
                 static_cast<unsigned long long>(done), static_cast<unsigned long long>(total));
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
