/*
 * Runs the numbered parts of a pass on the calling thread together with workers that sleep between
 * passes. RunParts publishes the call under the mutex, starts a new round and wakes the workers;
 * caller and workers then draw part numbers from one shared counter. The caller leaves once every
 * part has finished, rethrowing the first exception recorded.
 */
#include "platform/row_pool.h"

#include <algorithm>
#include <system_error>
#include <utility>


RowRange SplitRows(int32_t begin, int32_t end, int part, int parts)
{
    // 64 bits keep the products below from overflowing. Neighbours share a bound, so no row is
    // lost or done twice: rows 0 to 10 in 3 parts give 0-3, 3-6 and 6-10.
    const int64_t n = int64_t{end} - begin;
    return {static_cast<int32_t>(begin + n * part / parts), static_cast<int32_t>(begin + n * (part + 1) / parts)};
}

RowPool::RowPool(int threads, int64_t workPerPart, ThreadStarter start) : workPerPart_(std::max<int64_t>(workPerPart, 1))
{
    if (!start)
        start = [](std::function<void()> body) { return std::thread(std::move(body)); };
    for (int i = 1; i < threads; ++i) {
        try {
            workers_.push_back(start([this] { Work(); }));
        } catch (const std::system_error&) {
            break;   // fewer threads, and at worst the calling thread alone, do the same work
        }
    }
}

RowPool::~RowPool()
{
    {
        // Under the lock, so that a worker between testing its condition and falling asleep cannot
        // miss the stop.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

int RowPool::PartsFor(int64_t work, int32_t rows) const
{
    const int64_t worth = work / workPerPart_;
    return static_cast<int>(std::max<int64_t>(1, std::min<int64_t>({worth, Size(), rows})));
}

void RowPool::RunParts(int parts, PartCall call, void* context)
{
    if (parts <= 0)
        return;
    if (parts == 1 || workers_.empty()) {
        std::exception_ptr error;
        for (int part = 0; part < parts; ++part) {
            try {
                call(context, part);
            } catch (...) {
                // The remaining parts still run after a failure, as they do with workers.
                if (!error)
                    error = std::current_exception();
            }
        }
        if (error)
            std::rethrow_exception(error);
        return;
    }
    std::unique_lock lock(mutex_);
    call_ = call;
    context_ = context;
    parts_ = parts;
    next_ = 0;
    finished_ = 0;
    error_ = nullptr;
    ++round_;
    wake_.notify_all();
    TakeParts(lock);
    done_.wait(lock, [this] { return finished_ == parts_; });
    parts_ = 0;
    const std::exception_ptr error = std::exchange(error_, nullptr);
    lock.unlock();
    if (error)
        std::rethrow_exception(error);
}

void RowPool::Work()
{
    uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        // Comparing rounds lets a worker that was not yet waiting at the wake-up still join the
        // pass.
        wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
        if (stopping_)
            return;
        seen = round_;
        TakeParts(lock);
    }
}

void RowPool::TakeParts(std::unique_lock<std::mutex>& lock)
{
    while (next_ < parts_) {
        const int part = next_++;
        const PartCall call = call_;
        void* const context = context_;
        lock.unlock();
        std::exception_ptr error;
        try {
            call(context, part);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        if (error && !error_)
            error_ = error;
        // A part that threw counts as finished too, or RunParts would wait forever.
        if (++finished_ == parts_)
            done_.notify_one();
    }
}
