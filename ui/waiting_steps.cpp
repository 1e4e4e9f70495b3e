/*
 * Orders two single slots by one flag, which arrivals set and Take reads.
 */
#include "ui/waiting_steps.h"

#include <utility>

void WaitingSteps::Press(LinesPress press)
{
    if (!lines_)
        tickFirst_ = tick_;
    lines_ = std::move(press);
}

void WaitingSteps::Tick()
{
    if (tick_)
        return;
    tick_ = true;
    // Also overwrites an order left stale by DropTick.
    tickFirst_ = !lines_;
}

std::optional<WaitingStep> WaitingSteps::Take()
{
    if (tick_ && (tickFirst_ || !lines_)) {
        tick_ = false;
        return WaitingStep{TickDue{}};
    }
    if (lines_) {
        WaitingStep press{std::move(*lines_)};
        // A moved-from optional still holds a value, so without this the press would be taken
        // again.
        lines_.reset();
        return press;
    }
    return std::nullopt;
}
