#pragma once
// A thread of its own for a front end's long steps (a dance's Lines, its ticks), so the
// front end's thread stays free to answer while one runs. One step at a time: the owner
// starts a step only while none is busy, hears of its end through `ended` (called on the
// step thread; it should only wake the owner's thread), and collects the step's outcome on
// its own thread. From Start until the step is collected, what the step touches belongs to
// the step thread; the hand-over both ways goes through the thread's lock, so the owner
// sees every write the step made once it has collected it.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class StepThread {
public:
    using Step = std::function<void()>;

    // Starts the thread; std::system_error when the system refuses it.
    explicit StepThread(std::function<void()> ended = {});
    // Waits for a busy step to end, then ends the thread.
    ~StepThread();
    StepThread(const StepThread&) = delete;
    StepThread& operator=(const StepThread&) = delete;

    // Runs `step` on the step thread. Only while not Busy().
    void Start(Step step);
    // From Start until the step's end is collected. The owner's thread only.
    bool Busy() const { return busy_; }
    // Once the busy step has ended: what it raised (null when nothing), and the thread is
    // free again. Empty while the step still runs, or when none is busy.
    std::optional<std::exception_ptr> Collect();
    // Waits for the busy step to end and collects it; null when none is busy.
    std::exception_ptr Wait();

private:
    void Serve();

    std::function<void()> ended_;
    std::mutex mutex_;
    std::condition_variable given_;   // a step is given, or the thread is to end
    std::condition_variable done_;    // the step has ended
    Step step_;
    bool stepGiven_ = false;
    bool stepEnded_ = false;
    bool stopping_ = false;
    std::exception_ptr error_;
    bool busy_ = false;               // the owner's
    std::thread thread_;              // last: started once the rest is in place
};
