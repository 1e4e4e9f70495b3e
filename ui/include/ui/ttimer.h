#pragma once
// The window's timer: raises OnTimer every Interval milliseconds while Enabled, on the
// user-interface thread.
//
// - Interval 0 raises nothing.
// - Setting Interval or Enabled to the value it already has changes nothing, so a running
//   period goes on; a different value stops the timer and, if ticks are due, starts the
//   period afresh.
// - A timer the system refuses raises TimerUnavailable from the setting that starts it.
// - Ticks never queue: while OnTimer runs, at most one further tick is waiting, so a
//   handler slower than the interval lowers the rate of ticks instead of piling them up.
//
// Periods up to what one QTimer wait takes (2^31 - 1 ms, about 24.8 days) run on one
// repeating QTimer. Longer ones, which a negative Interval gives (2^32 plus its value,
// 24.8 to 49.7 days), run faithfully too: shorter single waits are chained towards a
// deadline, and the tick comes when the deadline has passed.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

class TTimer : public QObject {
    Q_OBJECT

public:
    // The longest single wait a QTimer takes.
    static constexpr int64_t kLongestWait = 0x7FFFFFFF;

    // longestWait bounds each single wait; the tests shorten it to see long periods run.
    explicit TTimer(QObject* parent = nullptr, int64_t longestWait = kLongestWait);

    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t milliseconds);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // The handler; without one nothing ticks. It must not let an error escape (the
    // window guards its handler).
    const std::function<void()>& OnTimer() const { return onTimer_; }
    void SetOnTimer(std::function<void()> handler);

    // Milliseconds until the next tick is due, or -1 when none is due.
    int64_t RemainingTime() const;

private:
    void UpdateTimer();
    void Arm();          // waits towards the deadline (chained periods)
    void Timeout();

    std::function<void()> onTimer_;
    uint32_t interval_ = 1000;
    bool enabled_ = true;
    int64_t longestWait_;
    QTimer timer_;
    bool chained_ = false;      // the period is longer than one wait
    QElapsedTimer clock_;       // monotonic; runs from construction
    int64_t deadline_ = 0;      // on clock_, for chained periods
};
