// The model's and the painting's hot paths at the sizes that matter: Pixel size 1 (553 x
// 553 cells) with 1 to 64 worms, Length 5, "* lastVal" 0.75, Fade factor 1.5.

#include <benchmark/benchmark.h>

#include <string>

#include "memory_surface.h"
#include "picture/dance_run.h"
#include "picture/render.h"
#include "simulation/dance_setup.h"
#include "simulation/live_options.h"
#include "simulation/random_source.h"

namespace {

DanceFields Fields(int worms, int side, const char* rcRange = "0.75")
{
    return DanceFields{std::to_string(worms), std::to_string(side), "5", rcRange};
}

// Fade + NextGeneration + Render, on a dance that has run a while so its cells are not all
// zero.
void BM_Tick(benchmark::State& state)
{
    gRandomState = kStartupRandomState;
    MemorySurface surface;
    auto dance = BuildDance(Fields(static_cast<int>(state.range(0)), 1), surface);
    FirstGeneration(*dance, surface);
    for (int i = 0; i < 20; ++i)
        Tick(*dance, surface);
    for (auto _ : state)
        Tick(*dance, surface);
    state.SetLabel(std::to_string(state.range(0)) + " worms, Pixel size 1");
}
BENCHMARK(BM_Tick)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// A whole Lines set-up: construction, Init and Seed of every worm, first generation, first
// paint.
void BM_Lines(benchmark::State& state)
{
    MemorySurface surface;
    gRandomState = kStartupRandomState;
    for (auto _ : state) {
        auto dance = BuildDance(Fields(64, 1), surface);
        FirstGeneration(*dance, surface);
        benchmark::DoNotOptimize(dance.get());
    }
    state.SetLabel("64 worms, Pixel size 1");
}
BENCHMARK(BM_Lines)->Unit(benchmark::kMillisecond);

// Render alone.
void BM_Paint(benchmark::State& state)
{
    gRandomState = kStartupRandomState;
    MemorySurface surface;
    const int side = static_cast<int>(state.range(1));
    auto dance = BuildDance(Fields(static_cast<int>(state.range(0)), side), surface);
    FirstGeneration(*dance, surface);
    for (int i = 0; i < 20; ++i)
        Tick(*dance, surface);
    for (auto _ : state)
        Render(*dance, surface);
    state.SetLabel(std::to_string(state.range(0)) + " worms, Pixel size " + std::to_string(side));
}
BENCHMARK(BM_Paint)->Args({1, 1})->Args({16, 1})->Args({16, 5})->Unit(benchmark::kMillisecond);

// Fade alone, the divide over every cell of every worm. Factor "1" takes the path of
// ordinary factors (magnitude 1 or more); "0.9999999" the checked path of factors that
// could overflow a cell. Both leave the values in place, so every iteration costs the same.
void BM_Fade(benchmark::State& state)
{
    gRandomState = kStartupRandomState;
    MemorySurface surface;
    auto dance = BuildDance(Fields(static_cast<int>(state.range(0)), 1), surface);
    FirstGeneration(*dance, surface);
    FixedOptions options;
    options.fadeFactor = state.range(1) ? "0.9999999" : "1";
    InstallOptions(&options);
    for (auto _ : state)
        dance->Fade();
    InstallOptions(nullptr);
    state.SetLabel(std::to_string(state.range(0)) + " worms, factor " + options.fadeFactor);
}
BENCHMARK(BM_Fade)->Args({16, 0})->Args({16, 1})->Args({64, 0})->Args({64, 1})->Unit(benchmark::kMillisecond);

// NextGeneration alone.
void BM_Generation(benchmark::State& state)
{
    gRandomState = kStartupRandomState;
    MemorySurface surface;
    auto dance = BuildDance(Fields(static_cast<int>(state.range(0)), 1), surface);
    for (auto _ : state)
        dance->NextGeneration();
    state.SetLabel(std::to_string(state.range(0)) + " worms");
}
BENCHMARK(BM_Generation)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace
