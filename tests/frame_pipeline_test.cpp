// Frames encoded on worker threads and delivered in order: the same deliveries for any
// number of threads, the first failure in frame order, and no hang when a run stops early.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tools/frame_pipeline.h"

namespace {

PixelPicture Numbered(uint64_t n)
{
    return {3, 2, std::vector<uint32_t>(6, static_cast<uint32_t>(0xFF000000u | n))};
}

uint64_t NumberOf(const PixelPicture& picture) { return picture.Pixel(0, 0) & 0xFFFFFFu; }

// Encoding takes longer for some frames than for others, so that workers finish out of order.
void UnevenWork(uint64_t index)
{
    std::this_thread::sleep_for(std::chrono::microseconds((index * 7919) % 5 * 300));
}

struct Record {
    std::mutex mutex;
    std::vector<uint64_t> delivered;   // frame indices in delivery order
    std::vector<uint64_t> progress;
};

} // namespace

// Each frame is handed the one before it where asked for (an animation encodes what
// changed), and no copy of it otherwise.
TEST(FramePipeline, DeliversEveryFrameInOrderWithAnyNumberOfThreads)
{
    constexpr uint64_t kFrames = 40;
    for (const PreviousFrame previous : {PreviousFrame::Handed, PreviousFrame::Dropped}) {
        for (const int threads : {1, 2, 4, 8}) {
            Record record;
            const std::thread::id pusher = std::this_thread::get_id();
            FramePipeline pipeline(
                threads, previous,
                [previous](Frame& frame) {
                    UnevenWork(frame.index);
                    if (previous == PreviousFrame::Dropped || frame.index == 0) {
                        EXPECT_EQ(frame.previous, nullptr) << frame.index;
                    } else {
                        ASSERT_NE(frame.previous, nullptr) << frame.index;
                        EXPECT_EQ(NumberOf(*frame.previous), frame.index - 1);
                    }
                    const std::string number = std::to_string(NumberOf(*frame.picture));
                    frame.encoded.assign(number.begin(), number.end());
                },
                [&record](Frame& frame) {
                    const std::lock_guard lock(record.mutex);
                    EXPECT_EQ(std::string(frame.encoded.begin(), frame.encoded.end()), std::to_string(frame.index));
                    record.delivered.push_back(frame.index);
                },
                [&record, pusher](uint64_t delivered) {
                    EXPECT_EQ(std::this_thread::get_id(), pusher);
                    record.progress.push_back(delivered);
                });
            EXPECT_EQ(pipeline.Workers(), threads == 1 ? 0 : threads);
            PixelPicture picture;
            for (uint64_t n = 0; n < kFrames; ++n) {
                picture = Numbered(n);
                pipeline.Push(picture);
                // The pusher paints on: the frame kept its own pixels.
                picture.pixels.assign(picture.pixels.size(), 0u);
            }
            pipeline.Finish();

            std::vector<uint64_t> expected(kFrames);
            for (uint64_t n = 0; n < kFrames; ++n)
                expected[n] = n;
            EXPECT_EQ(record.delivered, expected) << threads << " threads";
            ASSERT_FALSE(record.progress.empty());
            EXPECT_EQ(record.progress.back(), kFrames);
            for (std::size_t k = 1; k < record.progress.size(); ++k)
                EXPECT_GT(record.progress[k], record.progress[k - 1]);
        }
    }
}

TEST(FramePipeline, TheFirstFailureInFrameOrderStopsTheRun)
{
    struct Case {
        const char* name;
        uint64_t failingEncode;    // frames whose encode fails; UINT64_MAX: none
        uint64_t failingDeliver;
        const char* message;
    };
    const Case cases[] = {
        {"encode", 5, UINT64_MAX, "encode 5"},
        {"deliver", UINT64_MAX, 3, "deliver 3"},
        {"both, deliver first", 9, 4, "deliver 4"},
        {"both, encode first", 4, 9, "encode 4"},
    };
    for (const int threads : {1, 3}) {
        for (const Case& c : cases) {
            std::vector<uint64_t> delivered;
            std::mutex mutex;
            FramePipeline pipeline(
                threads, PreviousFrame::Handed,
                [&c](Frame& frame) {
                    UnevenWork(frame.index);
                    if (frame.index == c.failingEncode || (frame.index > c.failingEncode && frame.index % 2 == 0))
                        throw std::runtime_error("encode " + std::to_string(frame.index));
                },
                [&](Frame& frame) {
                    if (frame.index == c.failingDeliver)
                        throw std::runtime_error("deliver " + std::to_string(frame.index));
                    const std::lock_guard lock(mutex);
                    delivered.push_back(frame.index);
                });
            std::string failure;
            try {
                for (uint64_t n = 0; n < 30; ++n)
                    pipeline.Push(Numbered(n));
                pipeline.Finish();
            } catch (const std::runtime_error& e) {
                failure = e.what();
            }
            const std::string where = std::to_string(threads) + " threads, " + c.name;
            EXPECT_EQ(failure, c.message) << where;
            const uint64_t failed = std::min(c.failingEncode, c.failingDeliver);
            const std::lock_guard lock(mutex);
            ASSERT_EQ(delivered.size(), failed) << where;
            for (uint64_t n = 0; n < failed; ++n)
                EXPECT_EQ(delivered[n], n) << where;
        }
    }
}

// A run that stops early (an error on the dance's side) abandons what is not yet
// delivered, and returns at once.
TEST(FramePipeline, AbandonsFramesWhenDroppedUnfinished)
{
    std::atomic<int> delivered{0};
    {
        FramePipeline pipeline(
            2, PreviousFrame::Handed, [](Frame&) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); },
            [&delivered](Frame&) { ++delivered; });
        for (uint64_t n = 0; n < 4; ++n)
            pipeline.Push(Numbered(n));
    }
    EXPECT_LT(delivered.load(), 4);
}
