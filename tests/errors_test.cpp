/*
 * Checks the small platform helpers behind error texts, the application title, integer and float
 * arithmetic, and the choice of a worker thread count. Most tests walk a table of inputs and
 * expected results and stream the input into the failure message, so a failing row names itself.
 * The tests share no fixture. The last one changes the CPU affinity of the thread it runs on and
 * must put it back before it ends.
 */
#include <gtest/gtest.h>

#include <sched.h>

#include "platform/app_title.h"
#include "platform/arith.h"
#include "platform/error_message.h"
#include "platform/errors.h"
#include "platform/worker_threads.h"

#include <new>
#include <stdexcept>

TEST(DisplayMessage, FullStopAfterCharactersAboveTheFullStop)
{
    // The last byte decides, compared with '.' (0x2E): '/' (0x2F) gets a stop, '-' (0x2D) and ')'
    // do not. The multiplication sign ends in UTF-8 byte 0x97, so the comparison has to be
    // unsigned; as a signed char it would be negative and get none.
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Division by zero", "Division by zero."},
        {"'abc' is not a valid integer value", "'abc' is not a valid integer value."},
        {"Ends in a full stop.", "Ends in a full stop."},
        {"Ends in a bracket)", "Ends in a bracket)"},
        {"Ends in a blank ", "Ends in a blank "},
        {"Ends in a slash/", "Ends in a slash/."},
        {"Ends in a hyphen-", "Ends in a hyphen-"},
        {"9", "9."},
        {"", ""},
        {"cells \u00d7", "cells \u00d7."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayMessage(c.message), c.shown) << c.message;
}

TEST(ApplicationTitle, FileNameWithoutExtensionInLowerCaseAfterTheFirst)
{
    // The name is cut at its first dot, not its last: "WormDance.bin.old" gives "Wormdance", and
    // ".hidden" leaves nothing. The first letter keeps its case.
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/usr/bin/wormdance", "wormdance"},
        {"C:/Program Files/ABC.EXE", "Abc"},
        {"./build/ui/WormDance.bin.old", "Wormdance"},
        {"wormdance", "wormdance"},
        {"/opt/x/.hidden", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplicationTitle(c.path), c.title) << c.path;
}

TEST(Arithmetic, ErrorsInsteadOfTraps)
{
    EXPECT_THROW(IntDiv(553, 0), DivisionByZero);
    EXPECT_THROW(IntMod(1, 0), DivisionByZero);
    // The quotient 2^31 does not fit in 32 bits, and the plain C++ operators are undefined here.
    EXPECT_EQ(IntMod(INT32_MIN, -1), 0);
    EXPECT_EQ(IntDiv(INT32_MIN, -1), INT32_MIN);
    // Rounds towards zero: -184.33 becomes -184, not -185.
    EXPECT_EQ(IntDiv(553, -3), -184);
    EXPECT_EQ(WrapAdd(INT32_MAX, 1), INT32_MIN);
    EXPECT_THROW(StoreSingle(1e39L), FloatOverflow);
    EXPECT_THROW(StoreSingle(-3.5e38L), FloatOverflow);
    EXPECT_EQ(StoreSingle(3.4e38L), 3.4e38f);
    // Too small for even a subnormal float; underflow gives zero, and only overflow throws.
    EXPECT_EQ(StoreSingle(1e-60L), 0.0f);
    EXPECT_EQ(std::string(DivisionByZero().what()), "Division by zero");
    EXPECT_EQ(std::string(FloatOverflow().what()), "Floating point overflow");
}

// The window and the renderer name every error the same way.
TEST(ErrorMessages, NameEveryKindOfError)
{
    const auto named = [](auto error) { return ErrorMessage(std::make_exception_ptr(error)); };
    EXPECT_EQ(named(std::bad_alloc()), "Out of memory");
    EXPECT_EQ(named(std::bad_array_new_length()), "Out of memory");
    EXPECT_EQ(named(DivisionByZero()), "Division by zero");
    // The explicit length keeps the embedded null; reading the text as a C string would stop after
    // "a".
    EXPECT_EQ(named(AppError(std::string("a\0b", 3))), std::string("a\0b", 3));
    EXPECT_EQ(named(std::runtime_error("plain")), "plain");
    EXPECT_EQ(named(42), "Unknown error");
}

TEST(WorkerThreads, SettingOrTheCoresAtMostEight)
{
    // The limit of eight applies to the core count only: "3" on two cores still gives 3.
    const struct {
        const char* setting;
        unsigned cores;
        int threads;
    } cases[] = {
        {nullptr, 2, 2}, {nullptr, 16, 8}, {nullptr, 0, 1}, {"", 4, 4},
        {"1", 16, 1}, {"3", 2, 3}, {"64", 2, 64},
        {"0", 4, 4}, {"65", 4, 4}, {"-2", 4, 4}, {"2x", 4, 4}, {" 2", 4, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WorkerThreadCount(c.setting, c.cores), c.threads) << (c.setting ? c.setting : "(unset)") << ", " << c.cores;
        // A setting that is ignored says so; one used, an empty one or none says nothing.
        const bool used = c.setting == nullptr || *c.setting == '\0' || WorkerThreadCount(c.setting, 0) != 1 ||
                          std::string(c.setting) == "1";
        // With 0 cores the fallback is 1, so any other count proves the setting was taken; "1"
        // looks the same either way and is named separately.
        EXPECT_EQ(WorkerThreadSettingProblem(c.setting).empty(), used) << (c.setting ? c.setting : "(unset)");
    }
    EXPECT_EQ(WorkerThreadSettingProblem("65"), "WORMDANCE_THREADS must be a whole number from 1 to 64, not '65'; it is ignored");
}

// Threads beyond the cores a process is held to (taskset) only take turns.
TEST(WorkerThreads, CoresAreThoseTheThreadMayRunOn)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int first = 0;
    while (!CPU_ISSET(first, &allowed))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned cores = UsableCores();
    // Restored before the checks, so later tests on this thread are not left pinned to one core.
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(cores, 1u);
    EXPECT_EQ(UsableCores(), static_cast<unsigned>(CPU_COUNT(&allowed)));
}
