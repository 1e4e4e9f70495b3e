// Random dances through the real passes (regions, the row pool) beside the plain
// full-grid passes of reference_passes.h: every draw, cell and pixel must agree, on one,
// two and four threads, with parts split finely or only where they pay.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <typeinfo>

#include "fakes.h"
#include "pass_inputs.h"
#include "picture/dance_session.h"
#include "platform/errors.h"
#include "platform/row_pool.h"
#include "platform/worker_threads.h"
#include "reference_passes.h"
#include "simulation/dance_setup.h"

namespace {

// What a step raised, or "" when it did not.
template <typename Step>
std::string Raised(Step&& step)
{
    try {
        step();
    } catch (const AppError& e) {
        return typeid(e).name() + std::string(": ") + e.Message();
    }
    return "";
}

// The memory of every cell outside a worm's region holds a zero (the cells' values, +0.0
// or -0.0 as Outside() says, are compared with the plain passes' below): a value laid
// outside the region would show here.
void ExpectRegionHolds(const cWorm& w, const std::string& where)
{
    for (int32_t r = 0; r < w.height(); ++r) {
        for (int32_t c = 0; c < w.width(); ++c) {
            if (!w.cells.InRegion(r, c)) {
                ASSERT_EQ(std::bit_cast<uint32_t>(w.cells.Row(r)[c]) & 0x7FFFFFFFu, 0u)
                    << where << ": cell " << r << "," << c << " outside the region";
            }
        }
    }
}

void ExpectSame(const cWormDance& fast, const cWormDance& plain, const std::string& where)
{
    ASSERT_EQ(fast.nWorms, plain.nWorms);
    for (int32_t k = 0; k < fast.nWorms; ++k) {
        const cWorm& a = fast.worms[k];
        const cWorm& b = plain.worms[k];
        for (int64_t i = 0; i < a.CellCount(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(a.cells[i]), std::bit_cast<uint32_t>(b.cells[i]))
                << where << ": worm " << k << " cell " << i << " " << a.cells[i] << " against " << b.cells[i];
        ExpectRegionHolds(a, where);
    }
}

void ExpectSamePixels(const CountingSurface& fast, const CountingSurface& plain, const std::string& where)
{
    const std::vector<uint32_t>& a = fast.Picture().pixels;
    const std::vector<uint32_t>& b = plain.Picture().pixels;
    ASSERT_EQ(a.size(), b.size()) << where;
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << where << ": pixel " << i % fast.Width() << "," << i / fast.Width();
}

// The session under test on one surface, kept from dance to dance as the window keeps its
// own, with a random source of its own beside the plain passes'.
struct FastRun {
    FastRun(int width, int height, int threads, int64_t workPerPart)
        : surface(width, height), session(random, surface, threads, workPerPart)
    {
    }
    RandomSource random;
    CountingSurface surface;
    DanceSession session;
};

class PassExactness : public FreshStart {
protected:
    template <typename T>
    T Pick(std::initializer_list<T> from)
    {
        return from.begin()[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random_)];
    }
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    bool Coin(double p = 0.5) { return std::bernoulli_distribution(p)(random_); }

    void RandomOptions()
    {
        options.boundaries = Coin(0.4);
        options.circular = Coin(0.3);
        options.white = Coin(0.3);
        options.wormhate = Coin(0.2);
        // Factors that are refused now and then; ones that overflow cells soon or late.
        options.fadeFactor = Coin(0.05) ? Pick({"1e39", "x"})
                                        : Pick({"1.5", "1.5", "1.5", "1", "2", "1.1", "-1", "-1.5", "-0.9", "0.5", "0.9",
                                                "1e-20", "1e-20", "-1e-20", "-0.5", "0"});
    }

    // The session's passes share `threads` threads, split from `workPerPart` on.
    void SplitPasses(int threads, int64_t workPerPart = RowPool::kDefaultWorkPerPart)
    {
        threads_ = threads;
        workPerPart_ = workPerPart;
    }
    std::unique_ptr<FastRun> NewFastRun(int width = kDefaults.pictureEdge, int height = kDefaults.pictureEdge)
    {
        return std::make_unique<FastRun>(width, height, threads_, workPerPart_);
    }

    // One dance of random parameters, through the session's Lines and some ticks, and
    // through the plain passes side by side.
    void RunDance(FastRun& fast, CountingSurface& plainSurface, const std::string& name)
    {
        // Often the Pixel size of the dance before, whose picture the bitmap still shows.
        const int side = lastSide_ > 0 && Coin(0.3) ? lastSide_
                         : Coin(0.3)                ? Pick({1, 2, 3, 5, 276, 277, 553})
                                                    : Uniform(1, 553);
        lastSide_ = side;
        const int worms = Coin(0.15) ? Uniform(5, 9) : Uniform(0, 4);
        const int length = Coin(0.2) ? Pick({0, 2147483647, -2147483647 - 1, 2147483646, 40, -60}) : Uniform(-9, 9);
        const char* rcRange = Pick({"0.75", "0.75", "0.5", "0.9", "0.97", "0.3", "0", "-0.75", "1", "1.25", "0.8"});
        DanceFields fields{std::to_string(worms), std::to_string(side), std::to_string(length == 0 && Coin() ? 5 : length),
                           rcRange};
        const int ticks = Uniform(0, side < 4 ? 5 : 12);
        const std::string where = name + " (" + fields.nWorms + " worms, Pixel size " + fields.side + ", Length "
                                  + fields.maxLength + ", * lastVal " + fields.rcRange + ")";
        // Endless trees lay a million values each: keep them few.
        if ((std::string(rcRange) == "1" || std::string(rcRange) == "1.25") && worms > 2)
            fields.nWorms = "2";

        RandomOptions();
        fast.random = random;
        const cWormDance* const old = fast.session.Dance();
        const std::string lines = Raised([&] { fast.session.Lines({fields}, options); });
        std::unique_ptr<cWormDance> plain;
        const std::string built = Raised([&] { plain = BuildDance(fields, plainSurface); });
        if (!plain) {
            ASSERT_EQ(lines, built) << where;
            ASSERT_EQ(fast.session.Dance(), old) << where;
            ASSERT_EQ(fast.random, random) << where;
            return;
        }
        ASSERT_NE(fast.session.Dance(), old) << where;

        for (int t = 0; t <= ticks; ++t) {
            const std::string at = where + " tick " + std::to_string(t) + " fade " + options.fadeFactor
                                   + (options.circular ? " circular" : "") + (options.boundaries ? " boundaries" : "");
            const std::string fastError = t == 0 ? lines : Raised([&] { fast.session.Tick(options); });
            const std::string plainError = Raised([&] {
                if (t > 0)
                    reference::Fade(*plain, options);
                plain->NextGeneration(Pass());
                reference::Render(*plain, plainSurface, options);
            });
            ASSERT_EQ(fastError, plainError) << at;
            ASSERT_EQ(fast.random, random) << at;
            ExpectSame(*fast.session.Dance(), *plain, at);
            ExpectSamePixels(fast.surface, plainSurface, at);
            if (Coin(0.3))
                RandomOptions();
        }
    }

// Slow builds (ThreadSanitizer's) run a share of the dances: WORMDANCE_TEST_DANCE_SHARE=N
    // runs one in N.
    static int DanceShare()
    {
        const char* share = std::getenv("WORMDANCE_TEST_DANCE_SHARE");
        return share != nullptr ? std::max(1, std::atoi(share)) : 1;
    }

    void RunDances(int dances, uint32_t seed)
    {
        dances = std::max(1, dances / DanceShare());
        random_.seed(seed);
        auto fast = NewFastRun();
        auto plainSurface = std::make_unique<CountingSurface>();
        for (int d = 0; d < dances; ++d) {
            // Mostly one picture for several dances, as in the window; sometimes a new one,
            // now and then of another size.
            if (Coin(0.25)) {
                const int width = Coin(0.7) ? 553 : Uniform(1, 600);
                const int height = Coin(0.7) ? width : Uniform(1, 600);
                fast = NewFastRun(width, height);
                plainSurface = std::make_unique<CountingSurface>(width, height);
            }
            RunDance(*fast, *plainSurface, "dance " + std::to_string(d) + " of seed " + std::to_string(seed));
            if (HasFatalFailure())
                return;
        }
    }

    std::mt19937 random_;
    int lastSide_ = 0;
    int threads_ = 1;
    int64_t workPerPart_ = RowPool::kDefaultWorkPerPart;
};

} // namespace

TEST_F(PassExactness, RandomDancesOnOneThread)
{
    SplitPasses(1);
    RunDances(60, 1);
}

// Parts of a single row and up: every pass split as finely as the rows allow.
TEST_F(PassExactness, RandomDancesSplitFinely)
{
    for (int threads : {2, 4}) {
        SplitPasses(threads, 1);
        RunDances(40, 100 + static_cast<uint32_t>(threads));
        if (HasFatalFailure())
            return;
    }
}

TEST_F(PassExactness, RandomDancesSplitWhereItPays)
{
    for (int threads : {2, 4}) {
        SplitPasses(threads);
        RunDances(25, 200 + static_cast<uint32_t>(threads));
        if (HasFatalFailure())
            return;
    }
}

// A factor below 0 turns every zero outside the regions into the other zero, and a later
// tree takes some of them in: the values, signs of zeros included, stay the plain ones'.
TEST_F(PassExactness, FactorsBelowZeroTurnTheZerosOutsideTheRegions)
{
    SplitPasses(1);
    for (const char* rcRange : {"0.75", "0.9"}) {
        const auto fast = NewFastRun();
        CountingSurface plainSurface;
        const DanceFields fields{"2", "5", "5", rcRange};
        fast->random = random;
        std::unique_ptr<cWormDance> plain;
        int t = 0;
        for (const char* factor : {"1.5", "-1.5", "-1.5", "-1", "1.5", "-2", "-0.5", "-1.5"}) {
            options.fadeFactor = factor;
            options.boundaries = t % 3 == 1;
            if (t == 0) {
                fast->session.Lines({fields}, options);
                plain = BuildDance(fields, plainSurface);
            } else {
                fast->session.Tick(options);
                reference::Fade(*plain, options);
            }
            plain->NextGeneration(Pass());
            reference::Render(*plain, plainSurface, options);
            const std::string at = std::string("* lastVal ") + rcRange + ", tick " + std::to_string(t) + ", factor " + factor;
            ASSERT_EQ(fast->random, random) << at;
            ExpectSame(*fast->session.Dance(), *plain, at);
            ExpectSamePixels(fast->surface, plainSurface, at);
            ++t;
        }
    }
}

// A tick fades, grows and gathers the strongest values a block of worms at a time, so
// many worms make several blocks (of a whole worm each where regions are whole grids):
// what each tick raises, every cell and every pixel stay those of fading every worm first,
// growing them all, then painting, on any number of threads. Length 0 fails the first
// worm's tree, after which every later worm is faded all the same; 1e-20 lets the cells
// grow until a quotient overflows.
TEST_F(PassExactness, ManyWormsTickInBlocks)
{
    const struct {
        const char* name;
        const char* length;
        const char* rcRange;
        bool boundaries;
        bool circular;
        std::initializer_list<const char*> factors;
    } cases[] = {
        {"defaults", "5", "0.75", false, false, {"1.5", "1.5", "2", "1", "0"}},
        {"Boundaries", "7", "0.9", true, false, {"1.5", "1.1", "1.5"}},
        {"Circular", "5", "0.8", false, true, {"1.5", "0.9", "1.5"}},
        {"factors below 0", "5", "0.75", false, false, {"-1.5", "-1", "-0.5", "-1.5", "1.5"}},
        {"a fade that overflows", "5", "0.75", false, false, {"1e-20", "1e-20", "1e-20"}},
        {"Length 0", "0", "0.75", false, false, {"-1.5", "1.5", "-1.5"}},
    };
    for (const auto& c : cases) {
        for (const auto& [threads, workPerPart] : {std::pair{1, RowPool::kDefaultWorkPerPart}, std::pair{2, int64_t{1}},
                                                  std::pair{4, RowPool::kDefaultWorkPerPart}}) {
            SplitPasses(threads, workPerPart);
            const auto fast = NewFastRun();
            CountingSurface plainSurface;
            const DanceFields fields{"30", "3", c.length, c.rcRange};
            options = {};
            options.boundaries = c.boundaries;
            options.circular = c.circular;
            fast->random = random;
            const std::string lines = Raised([&] { fast->session.Lines({fields}, options); });
            std::unique_ptr<cWormDance> plain = BuildDance(fields, plainSurface);
            const std::string first = Raised([&] {
                plain->NextGeneration(Pass());
                reference::Render(*plain, plainSurface, options);
            });
            const std::string where = std::string(c.name) + " on " + std::to_string(threads) + " threads";
            ASSERT_EQ(lines, first) << where;
            int t = 0;
            for (const char* factor : c.factors) {
                const std::string at = where + ", tick " + std::to_string(++t) + ", factor " + factor;
                options.fadeFactor = factor;
                const std::string fastError = Raised([&] { fast->session.Tick(options); });
                const std::string plainError = Raised([&] {
                    reference::Fade(*plain, options);
                    plain->NextGeneration(Pass());
                    reference::Render(*plain, plainSurface, options);
                });
                ASSERT_EQ(fastError, plainError) << at;
                ASSERT_EQ(fast->random, random) << at;
                ExpectSame(*fast->session.Dance(), *plain, at);
                ExpectSamePixels(fast->surface, plainSurface, at);
            }
        }
    }
}
