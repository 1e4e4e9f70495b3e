#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gate.h"
#include "platform/step_thread.h"

// A step runs on a thread of its own; until it ends nothing is collected, and once it is
// collected the owner sees what it wrote (plain data, no lock: ThreadSanitizer checks the
// hand-over).
TEST(StepThread, StepRunsElsewhereAndIsCollectedOnceEnded)
{
    StepThread thread;
    Gate gate;
    std::vector<int> written;
    std::thread::id ranOn;
    thread.Start([&] {
        ranOn = std::this_thread::get_id();
        gate.Pass();
        written = {1, 2, 3};
    });
    EXPECT_TRUE(thread.Busy());
    gate.WaitForArrivals(1);
    EXPECT_FALSE(thread.Collect().has_value());
    EXPECT_TRUE(thread.Busy());
    gate.Open();
    EXPECT_EQ(thread.Wait(), nullptr);
    EXPECT_FALSE(thread.Busy());
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(written, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(thread.Collect().has_value());
}

// Each step's end is told once it can be collected; what a step raises comes back to the
// owner and the thread serves the next step; steps see what earlier ones wrote.
TEST(StepThread, EndsAreToldAndErrorsCollected)
{
    std::mutex mutex;
    std::condition_variable told;
    int ends = 0;
    StepThread thread([&] {
        const std::lock_guard lock(mutex);
        ++ends;
        told.notify_all();
    });
    std::string log;
    const auto waitForEnds = [&](int n) {
        std::unique_lock lock(mutex);
        told.wait(lock, [&] { return ends >= n; });
    };

    thread.Start([&] { log += "a"; });
    waitForEnds(1);
    std::optional<std::exception_ptr> first = thread.Collect();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, nullptr);

    thread.Start([&] {
        log += "b";
        throw std::runtime_error("Broken");
    });
    waitForEnds(2);
    std::optional<std::exception_ptr> second = thread.Collect();
    ASSERT_TRUE(second.has_value());
    ASSERT_NE(*second, nullptr);
    EXPECT_THROW(std::rethrow_exception(*second), std::runtime_error);

    thread.Start([&] { log += "c"; });
    EXPECT_EQ(thread.Wait(), nullptr);
    EXPECT_EQ(log, "abc");
}

// Ending the thread while a step runs waits for that step: nothing it uses goes first.
TEST(StepThread, EndingWaitsForTheBusyStep)
{
    Gate gate;
    bool finished = false;
    std::thread opener;
    {
        StepThread thread;
        thread.Start([&] {
            gate.Pass();
            finished = true;
        });
        opener = std::thread([&] {
            gate.WaitForArrivals(1);
            gate.Open();
        });
    }
    EXPECT_TRUE(finished);
    opener.join();
}
