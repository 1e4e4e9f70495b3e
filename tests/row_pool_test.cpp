#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/row_pool.h"

TEST(RowPool, SplitRowsCoversEveryRowOnceInOrder)
{
    const struct {
        int32_t begin, end;
    } ranges[] = {{0, 553}, {236, 317}, {5, 6}, {0, 3}, {10, 10}};
    for (const auto& range : ranges) {
        for (int parts = 1; parts <= 9; ++parts) {
            int32_t next = range.begin;
            for (int part = 0; part < parts; ++part) {
                const RowRange rows = SplitRows(range.begin, range.end, part, parts);
                EXPECT_EQ(rows.begin, next) << range.begin << ".." << range.end << " in " << parts;
                EXPECT_LE(rows.end - rows.begin, (range.end - range.begin + parts - 1) / parts);
                next = rows.end;
            }
            EXPECT_EQ(next, range.end) << range.begin << ".." << range.end << " in " << parts;
        }
    }
}

TEST(RowPool, PartsOnlyWherePayAllows)
{
    RowPool pool(4, 1000);
    ASSERT_EQ(pool.Size(), 4);
    const struct {
        int64_t work;
        int32_t rows;
        int parts;
    } cases[] = {{0, 100, 1}, {1999, 100, 1}, {2000, 100, 2}, {3500, 100, 3}, {1000000, 100, 4}, {1000000, 3, 3},
                 {1000000, 0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(pool.PartsFor(c.work, c.rows), c.parts) << c.work << " over " << c.rows << " rows";
}

// Every part runs exactly once per run, whatever the number of threads and parts, and the
// run returns only when all have ended: the counts are complete when it returns.
TEST(RowPool, EveryPartRunsOnceBeforeTheRunReturns)
{
    for (int threads : {1, 2, 4, 8}) {
        RowPool pool(threads);
        for (int parts = 1; parts <= 12; ++parts) {
            for (int run = 0; run < 50; ++run) {
                std::vector<int> counts(static_cast<std::size_t>(parts), 0);   // each part writes its own
                pool.Run(parts, [&](int part) { ++counts[static_cast<std::size_t>(part)]; });
                for (int part = 0; part < parts; ++part)
                    ASSERT_EQ(counts[static_cast<std::size_t>(part)], 1) << threads << " threads, part " << part << " of " << parts;
            }
        }
    }
}

TEST(RowPool, AnExceptionComesBackAfterEveryPartEnded)
{
    for (int threads : {1, 3}) {
        RowPool pool(threads);
        std::atomic<int> ended{0};
        EXPECT_THROW(pool.Run(6,
                              [&](int part) {
                                  ++ended;
                                  if (part == 2)
                                      throw std::runtime_error("part 2");
                              }),
                     std::runtime_error);
        EXPECT_EQ(ended.load(), 6) << threads << " threads";
        // The pool goes on working after a failed run.
        std::atomic<int> again{0};
        pool.Run(4, [&](int) { ++again; });
        EXPECT_EQ(again.load(), 4);
    }
}

// When the system refuses a thread the pool keeps the ones it has, down to the calling
// thread alone, and every run still does all its parts.
TEST(RowPool, RefusedThreadsLeaveFewerThreadsDoingAllTheWork)
{
    for (int allowed : {0, 1, 2}) {
        int started = 0;
        RowPool pool(5, 1, [&](std::function<void()> body) {
            if (started == allowed)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            ++started;
            return std::thread(std::move(body));
        });
        EXPECT_EQ(pool.Size(), allowed + 1);
        std::vector<int> counts(7, 0);
        pool.Run(7, [&](int part) { ++counts[static_cast<std::size_t>(part)]; });
        EXPECT_EQ(counts, std::vector<int>(7, 1)) << allowed << " threads allowed";
    }
}
