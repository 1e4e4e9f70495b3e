// Long runs that show the resources stay bounded: memory across many ticks and many Lines (also with the
// passes over every cell shared among threads), the time of the longest generation of
// endless trees, the refusal of a dance too large for memory.
// It prints figures; it asserts nothing.
//   wd_soak [ticks]   (default 10000)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "resident.h"

#include "counting_surface.h"
#include "picture/dance_session.h"
#include "platform/errors.h"
#include "platform/worker_threads.h"
#include "simulation/dance_options.h"
#include "simulation/dance_setup.h"
#include "simulation/random_source.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Ticks(const char* label, const DanceFields& fields, long ticks, const DanceOptions& options = {})
{
    RandomSource random;
    CountingSurface surface;
    DanceSession session(random, surface, WorkerThreadCount());
    session.Lines({fields}, options);
    for (int i = 0; i < 10; ++i)
        session.Tick(options);
    const long before = ResidentKiB();
    long highest = before;
    const auto start = Clock::now();
    for (long t = 0; t < ticks; ++t) {
        session.Tick(options);
        if (t % 500 == 0)
            highest = std::max(highest, ResidentKiB());
    }
    const double ms = Ms(Clock::now() - start);
    std::printf("%-44s %6ld ticks  %8.3f ms/tick  RSS %ld KiB after 10 ticks, highest %ld KiB, at the end %ld KiB\n",
                label, ticks, ms / ticks, before, highest, ResidentKiB());
}

void LongestGeneration(const char* rcRange, bool circular)
{
    DanceOptions options;
    options.circular = circular;
    RandomSource random;
    CountingSurface surface;
    DanceSession session(random, surface, WorkerThreadCount());
    double longest = 0;
    for (int g = 0; g < 5; ++g) {
        const auto start = Clock::now();
        if (g == 0)
            session.Lines({DanceFields{"64", "5", "5", rcRange}}, options);
        else
            session.Tick(options);
        longest = std::max(longest, Ms(Clock::now() - start));
    }
    std::printf("64 worms, * lastVal %-5s Circular %-3s longest of 5 generations %8.1f ms\n", rcRange,
                circular ? "on" : "off", longest);
}

// Lines pressed again and again on a big dance: resident memory after the first press and
// after the last, which should stay close.
void RepeatedLines(const DanceFields& fields, int presses)
{
    RandomSource random;
    CountingSurface surface;
    DanceSession session(random, surface, WorkerThreadCount());
    long afterFirst = 0;
    for (int press = 0; press < presses; ++press) {
        session.Lines({fields}, {});   // the old dance lives on until the new one is built
        if (press == 0)
            afterFirst = ResidentKiB();
    }
    std::printf("Lines %d times, %s worms at Pixel size %s: RSS %ld KiB after the first, %ld KiB after the last\n",
                presses, fields.nWorms.c_str(), fields.side.c_str(), afterFirst, ResidentKiB());
}

} // namespace

int main(int argc, char** argv)
{
    const long ticks = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    RepeatedLines(DanceFields{"1000", "1", "5", "0.75"}, 20);
    Ticks("defaults (1 worm, Pixel size 5)", DanceFields{}, ticks);
    Ticks("16 worms, Pixel size 1", DanceFields{"16", "1", "5", "0.75"}, ticks);
    // Every cell faded and painted, the passes shared among the row pool's threads.
    DanceOptions negative;
    negative.fadeFactor = "-1.5";
    Ticks("16 worms, Pixel size 1, Fade factor -1.5", DanceFields{"16", "1", "5", "0.75"}, ticks, negative);

    for (const char* rcRange : {"1", "2", "1e30"})
        for (bool circular : {false, true})
            LongestGeneration(rcRange, circular);

    CountingSurface surface;
    RandomSource random;
    const auto start = Clock::now();
    try {
        BuildDance(DanceFields{"2147483647", "5", "5", "0.75"}, surface, random);
        std::printf("N worms 2147483647: built?!\n");
    } catch (const AppError& e) {
        std::printf("N worms 2147483647: \"%s\" after %.3f ms, RSS %ld KiB (budget %.1f GiB)\n",
                    DisplayMessage(e.Message()).c_str(), Ms(Clock::now() - start), ResidentKiB(),
                    static_cast<double>(DanceMemoryBudget()) / (1 << 30));
    }
    return 0;
}
