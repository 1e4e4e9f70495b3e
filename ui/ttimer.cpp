#include "ui/ttimer.h"

#include <algorithm>

#include "platform/errors.h"

TTimer::TTimer(QObject* parent, int64_t longestWait)
    : QObject(parent), longestWait_(std::clamp<int64_t>(longestWait, 1, kLongestWait)), timer_(this)
{
    // A precise timer never fires early; a coarse one may by up to 5 %.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TTimer::Timeout);
    clock_.start();
}

void TTimer::SetInterval(uint32_t milliseconds)
{
    if (milliseconds == interval_)
        return;
    interval_ = milliseconds;
    UpdateTimer();
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    UpdateTimer();
}

void TTimer::SetOnTimer(std::function<void()> handler)
{
    onTimer_ = std::move(handler);
    UpdateTimer();
}

int64_t TTimer::RemainingTime() const
{
    if (!timer_.isActive())
        return -1;
    if (chained_)
        return std::max<int64_t>(deadline_ - clock_.elapsed(), 0);
    return timer_.remainingTime();
}

void TTimer::UpdateTimer()
{
    timer_.stop();
    chained_ = false;
    if (!enabled_ || interval_ == 0 || !onTimer_)
        return;
    if (interval_ <= longestWait_) {
        // A repeating QTimer keeps a steady period and, when a handler overruns it, fires
        // once when the handler returns instead of catching up on the missed ticks.
        timer_.setSingleShot(false);
        timer_.start(static_cast<int>(interval_));
        // QTimer reports a refused timer only by its id: 0 instead of a positive one.
        if (timer_.timerId() <= 0) {
            timer_.stop();
            throw TimerUnavailable();
        }
        return;
    }
    chained_ = true;
    deadline_ = clock_.elapsed() + static_cast<int64_t>(interval_);
    Arm();
}

void TTimer::Arm()
{
    const int64_t wait = std::clamp<int64_t>(deadline_ - clock_.elapsed(), 0, longestWait_);
    timer_.setSingleShot(true);
    timer_.start(static_cast<int>(wait));
    if (timer_.timerId() <= 0) {
        timer_.stop();
        chained_ = false;
        throw TimerUnavailable();
    }
}

void TTimer::Timeout()
{
    if (chained_) {
        // Re-armed before the handler runs, so the period does not stretch by the
        // handler's time; a refusal here (a timer the system granted a moment ago) leaves
        // the timer stopped, as there is no setting to report it from.
        try {
            const int64_t now = clock_.elapsed();
            if (now < deadline_) {
                Arm();
                return;
            }
            deadline_ = now + static_cast<int64_t>(interval_);
            Arm();
        } catch (const TimerUnavailable&) {
            return;
        }
    }
    if (onTimer_)
        onTimer_();
}
