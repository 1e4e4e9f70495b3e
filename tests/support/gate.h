#pragma once
// A gate a test holds threads at: each thread that passes waits until the test opens it,
// and the test can wait until some have arrived. No durations: everything waits for
// something that happens.

#include <condition_variable>
#include <mutex>

class Gate {
public:
    // Waits here until the gate is open.
    void Pass()
    {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    // Waits until `n` threads have come to the gate (also when it is open).
    void WaitForArrivals(int n)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return arrived_ >= n; });
    }
    int Arrived()
    {
        const std::lock_guard lock(mutex_);
        return arrived_;
    }
    void Open()
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    bool open_ = false;
};
