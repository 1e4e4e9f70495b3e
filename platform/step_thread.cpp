/*
 * Runs one step at a time on a second thread and hands its error back to the owner. Start leaves
 * the step under the mutex, Serve takes it, runs it unlocked and records the end, and Collect or
 * Wait picks that up and clears busy_, which the owner alone touches and so needs no lock.
 */
#include "platform/step_thread.h"

#include <utility>

StepThread::StepThread(std::function<void()> ended) : ended_(std::move(ended)), thread_([this] { Serve(); }) {}

StepThread::~StepThread()
{
    // Serve checks stopping_ before it takes a step, so one not yet taken would be dropped without
    // this wait.
    Wait();
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    given_.notify_one();
    thread_.join();
}

void StepThread::Start(Step step)
{
    {
        const std::lock_guard lock(mutex_);
        step_ = std::move(step);
        stepGiven_ = true;
        stepEnded_ = false;
        error_ = nullptr;
    }
    busy_ = true;
    given_.notify_one();
}

std::optional<std::exception_ptr> StepThread::Collect()
{
    if (!busy_)
        return std::nullopt;
    const std::lock_guard lock(mutex_);
    if (!stepEnded_)
        return std::nullopt;
    busy_ = false;
    return std::exchange(error_, nullptr);
}

std::exception_ptr StepThread::Wait()
{
    if (!busy_)
        return nullptr;
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return stepEnded_; });
    busy_ = false;
    return std::exchange(error_, nullptr);
}

void StepThread::Serve()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        given_.wait(lock, [this] { return stopping_ || stepGiven_; });
        if (stopping_)
            return;
        stepGiven_ = false;
        Step step = std::move(step_);
        lock.unlock();
        std::exception_ptr error;
        try {
            step();
        } catch (...) {
            error = std::current_exception();
        }
        // What the step held goes before its end is told, so the owner may reuse it.
        step = nullptr;
        lock.lock();
        error_ = error;
        stepEnded_ = true;
        done_.notify_one();
        if (ended_) {
            // Unlocked, so an owner woken by this can collect at once and even start another step;
            // the wait above then finds stepGiven_ already set.
            lock.unlock();
            try {
                ended_();
            } catch (...) {
                // Not told (memory exhausted): the owner finds the end at its next Collect.
            }
            lock.lock();
        }
    }
}
