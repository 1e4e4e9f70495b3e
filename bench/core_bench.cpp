// The model's and the painting's hot paths at the sizes that matter: Pixel size 1 (553 x
// 553 cells) with 1 to 1,000 worms and the default dance (1 worm, Pixel size 5); Length 5,
// "* lastVal" 0.75, Fade factor 1.5 unless a case says otherwise. Cases named "threads N"
// run on a row pool of N threads (run them on N cores: taskset -c 0,1 for 2); the others
// on one thread.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "counting_surface.h"
#include "pass_inputs.h"
#include "picture/dance_session.h"
#include "picture/pixel_surface.h"
#include "picture/render.h"
#include "picture/transposed_surface.h"
#include "platform/row_pool.h"
#include "simulation/dance_setup.h"

namespace {

DanceFields Fields(int worms, int side, const char* rcRange = "0.75")
{
    return DanceFields{std::to_string(worms), std::to_string(side), "5", rcRange};
}

// A session whose dance has run 20 ticks, so its cells are not all zero and its regions
// are grown.
struct RunningDance {
    explicit RunningDance(const DanceFields& fields, const DanceOptions& danceOptions = {}, int threads = 1)
        : options(danceOptions), session(random, surface, threads)
    {
        session.Lines({fields}, options);
        for (int i = 0; i < 20; ++i)
            Tick();
    }
    void Tick() { session.Tick(options); }

    DanceOptions options;
    RandomSource random;
    CountingSurface surface;
    DanceSession session;
};

// The same dance's passes in hand, for the benchmarks of one pass.
struct DanceInHand {
    explicit DanceInHand(const DanceFields& fields) : parts(1)
    {
        dance = parts.BuildDance(fields, surface);
        dance->NextGeneration(parts.Pass());
        for (int i = 0; i < 20; ++i) {
            parts.Fade(*dance);
            dance->NextGeneration(parts.Pass());
        }
        parts.Render(*dance, surface);
    }
    PassInputs parts;
    CountingSurface surface;
    std::unique_ptr<cWormDance> dance;
};

// Fade + NextGeneration + Render, on a pool of state.range(2) threads.
void BM_Tick(benchmark::State& state)
{
    RunningDance run(Fields(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))), {},
                     static_cast<int>(state.range(2)));
    for (auto _ : state)
        run.Tick();
    state.SetLabel(std::to_string(state.range(0)) + " worms, Pixel size " + std::to_string(state.range(1)) + ", threads "
                   + std::to_string(state.range(2)));
}
BENCHMARK(BM_Tick)
    ->Args({1, 5, 1})
    ->Args({1, 1, 1})
    ->Args({16, 1, 1})
    ->Args({64, 1, 1})
    ->Args({256, 1, 1})
    ->Args({64, 1, 2})
    ->Args({256, 1, 2})
    ->Args({1000, 1, 1})
    ->Args({1000, 1, 2})
    ->Unit(benchmark::kMillisecond);

// What the web page's link with ticks asks of the core, natively: the renderer's dance
// (the sequence seeded 1, the 553 x 553 picture turned, one thread) with state.range(0)
// worms at Pixel size state.range(1), the rest the defaults, built by Lines; then
// state.range(2) ticks painting only the last, timed alone, as the page times its own
// call. The counter "tick" is the time of one. bench/web_page_bench.py compares the page's
// ticks with it.
void BM_LinkTicks(benchmark::State& state)
{
    struct Run {
        RandomSource random = RandomSource::Seeded(1);
        PixelSurface picture;
        TransposedSurface turned{picture};
        DanceSession session{random, turned, 1};
    };
    LinesFields fields;
    fields.dance.nWorms = std::to_string(state.range(0));
    fields.dance.side = std::to_string(state.range(1));
    const auto ticks = static_cast<uint64_t>(state.range(2));
    std::unique_ptr<Run> run;
    for (auto _ : state) {
        state.PauseTiming();
        run.reset();   // its memory handed back outside the timing, as the page's
        run = std::make_unique<Run>();
        run->session.Lines(fields, {});
        state.ResumeTiming();
        run->session.TicksPaintingLast({}, ticks);
    }
    state.counters["tick"] = benchmark::Counter(static_cast<double>(ticks),
                                                benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(std::to_string(state.range(0)) + " worms, Pixel size " + std::to_string(state.range(1)) + ", "
                   + std::to_string(ticks) + " ticks");
}
BENCHMARK(BM_LinkTicks)
    ->Args({1, 5, 2000})
    ->Args({16, 1, 1000})
    ->Args({64, 1, 400})
    ->Unit(benchmark::kMillisecond);

// Ticks at Pixel size 1 with more and more worms, and the time each worm takes: where the
// worms' cells outgrow the caches and the TLB, the time a worm grows with their number.
void BM_TickPerWorm(benchmark::State& state)
{
    const int worms = static_cast<int>(state.range(0));
    RunningDance run(Fields(worms, 1));
    for (auto _ : state)
        run.Tick();
    state.counters["per worm"] = benchmark::Counter(static_cast<double>(state.iterations()) * worms,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(std::to_string(worms) + " worms, Pixel size 1");
}
BENCHMARK(BM_TickPerWorm)->Arg(128)->Arg(256)->Arg(512)->Arg(768)->Arg(1000)->Unit(benchmark::kMillisecond);

// Ticks on a pool of state.range(1) threads with other options: Circular, and factors
// below 0, which turn every zero outside the regions into the other zero. Between -1 and
// 0 a fade may stop at an overflow part-way, so the passes cover the whole grid: that is
// the case the pool is for (-0.99999 overflows no cell for millions of ticks).
void BM_OptionsTick(benchmark::State& state)
{
    DanceOptions options;
    std::string label;
    switch (state.range(0)) {
    case 0:
        options.circular = true;
        label = "Circular";
        break;
    case 1:
        options.fadeFactor = "-1.5";
        label = "Fade factor -1.5";
        break;
    default:
        options.fadeFactor = "-0.99999";
        label = "Fade factor -0.99999 (every cell)";
        break;
    }
    RunningDance run(Fields(16, 1), options, static_cast<int>(state.range(1)));
    for (auto _ : state)
        run.Tick();
    state.SetLabel("16 worms, Pixel size 1, " + label + ", threads " + std::to_string(state.range(1)));
}
BENCHMARK(BM_OptionsTick)
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({2, 2})
    ->Unit(benchmark::kMillisecond);

// A whole Lines set-up: construction, Init and Seed of every worm, first generation, first
// paint.
void BM_Lines(benchmark::State& state)
{
    CountingSurface surface;
    PassInputs run(1);
    for (auto _ : state) {
        auto dance = run.BuildDance(Fields(64, 1), surface);
        dance->NextGeneration(run.Pass());
        run.Render(*dance, surface);
        benchmark::DoNotOptimize(dance.get());
    }
    state.SetLabel("64 worms, Pixel size 1");
}
BENCHMARK(BM_Lines)->Unit(benchmark::kMillisecond);

// Render alone.
void BM_Paint(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(1));
    DanceInHand run(Fields(static_cast<int>(state.range(0)), side));
    for (auto _ : state)
        run.parts.Render(*run.dance, run.surface);
    state.SetLabel(std::to_string(state.range(0)) + " worms, Pixel size " + std::to_string(side));
}
BENCHMARK(BM_Paint)->Args({1, 1})->Args({16, 1})->Args({16, 5})->Args({1, 2})->Unit(benchmark::kMillisecond);

// A first paint: every cell of the grid, on a fresh bitmap each time.
void BM_FirstPaint(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    DanceInHand run(Fields(16, side));
    for (auto _ : state) {
        run.surface.paint.record.Forget();
        run.parts.Render(*run.dance, run.surface);
    }
    state.SetLabel("16 worms, Pixel size " + std::to_string(side));
}
BENCHMARK(BM_FirstPaint)->Arg(1)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond);

// Fade alone. Factor "1" takes the path of ordinary factors (magnitude 1 or more);
// "0.9999999" the checked path of factors that could overflow a cell. Both leave the
// values in place, so every iteration costs the same.
void BM_Fade(benchmark::State& state)
{
    DanceInHand run(Fields(static_cast<int>(state.range(0)), 1));
    DanceOptions options;
    options.fadeFactor = state.range(1) ? "0.9999999" : "1";
    for (auto _ : state)
        run.dance->Fade(FadeFactorOf(options.fadeFactor), *run.parts.pool);
    state.SetLabel(std::to_string(state.range(0)) + " worms, factor " + options.fadeFactor);
}
BENCHMARK(BM_Fade)->Args({16, 0})->Args({16, 1})->Args({64, 0})->Args({64, 1})->Unit(benchmark::kMillisecond);

// NextGeneration alone.
void BM_Generation(benchmark::State& state)
{
    PassInputs run(1);
    CountingSurface surface;
    auto dance = run.BuildDance(Fields(static_cast<int>(state.range(0)), 1), surface);
    for (auto _ : state)
        dance->NextGeneration(run.Pass());
    state.SetLabel(std::to_string(state.range(0)) + " worms");
}
BENCHMARK(BM_Generation)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace
