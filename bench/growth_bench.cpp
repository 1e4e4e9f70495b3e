// Stroke growth and the growth bound of a generation: the walk's speed, the longest
// generations of trees that never die out, whether the trees of ordinary parameters grow
// whole, and the heading rule over very many worms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "counting_surface.h"
#include "pass_inputs.h"
#include "simulation/dance_setup.h"
#include "simulation/growth_budget.h"

namespace {

// Stroke growth of big trees, in values laid per second.
void BM_Grow(benchmark::State& state)
{
    PassInputs run;
    cWorm worm = run.MakeWorm(110, 110, 5, 0.92f);
    const GrowthPass pass = run.Pass();
    int64_t visits = 0;
    for (auto _ : state)
        visits += worm.Grow(pass, run.nothingKept, GenerationBudget(worm.maxLength));
    state.counters["visits/s"] = benchmark::Counter(static_cast<double>(visits), benchmark::Counter::kIsRate);
    state.SetLabel("* lastVal 0.92, Length 5");
}
BENCHMARK(BM_Grow)->Unit(benchmark::kMillisecond);

// The longest of a few generations of a dance whose trees may never die out, from a fresh
// start, the first generation included (the walk's frames grow there).
const struct {
    const char* rcRange;
    const char* length;
    bool circular;
} kEndless[] = {
    {"1", "5", false}, {"2", "5", false}, {"1e30", "5", false}, {"1", "1", false}, {"1", "4", false},
    {"1", "5", true}, {"2", "5", true}, {"1e30", "5", true}, {"-0.5", "5", true}, {"-0.5", "1", true},
};

void BM_LongestGeneration(benchmark::State& state)
{
    const int worms = static_cast<int>(state.range(0));
    const int side = static_cast<int>(state.range(1));
    const auto& endless = kEndless[state.range(2)];
    PassInputs run;
    run.options.circular = endless.circular;
    CountingSurface surface;
    auto dance = run.BuildDance(DanceFields{std::to_string(worms), std::to_string(side), endless.length, endless.rcRange},
                            surface);
    double longest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        dance->NextGeneration(run.Pass());
        longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["longest ms"] = longest;
    state.SetLabel(std::to_string(worms) + " worms, Pixel size " + std::to_string(side) + ", Length " + endless.length
                   + ", * lastVal " + endless.rcRange + (endless.circular ? ", Circular" : ""));
}

void EndlessCases(benchmark::internal::Benchmark* b)
{
    for (int worms : {1, 64, 1000})
        for (int side : {1, 5})
            for (int k = 0; k < static_cast<int>(std::size(kEndless)); ++k)
                b->Args({worms, side, k});
}
BENCHMARK(BM_LongestGeneration)->Apply(EndlessCases)->Iterations(4)->Unit(benchmark::kMillisecond);

// 200 generations of trees that die out, grown as a generation grows them: the largest
// tree, and how many trees reached their limit (0 when every tree grew whole). Fading
// draws nothing and trees do not read the cells, so it is left out.
void BM_WholeTrees(benchmark::State& state)
{
    const int worms = static_cast<int>(state.range(0));
    const std::string length = std::to_string(state.range(1));
    const std::string rcRange = "0." + std::to_string(state.range(2));
    int64_t largest = 0;
    int64_t cut = 0;
    for (auto _ : state) {
        PassInputs run;
        CountingSurface surface;
        auto dance = run.BuildDance(DanceFields{std::to_string(worms), "5", length, rcRange}, surface);
        for (int generation = 0; generation < 200; ++generation) {
            GrowthBudget budget(dance->nWorms, GenerationBudget(dance->worms[0].maxLength));
            for (int k = 0; k < dance->nWorms; ++k) {
                const int64_t limit = budget.NextTreeLimit();
                const int64_t laid = dance->worms[k].Grow(run.Pass(), run.nothingKept, limit);
                budget.Spend(laid);
                largest = std::max(largest, laid);
                cut += laid == limit;
            }
        }
    }
    state.counters["largest tree"] = static_cast<double>(largest);
    state.counters["trees cut"] = static_cast<double>(cut);
    state.SetLabel(std::to_string(worms) + " worms, Length " + length + ", * lastVal " + rcRange);
}
BENCHMARK(BM_WholeTrees)
    ->Args({1, 1, 92})->Args({1, 2, 92})->Args({1, 3, 92})->Args({1, 4, 92})->Args({1, 5, 92})
    ->Args({1, 8, 91})->Args({16, 5, 92})
    ->Iterations(1)->Unit(benchmark::kMillisecond);

// A generation of very many worms whose trees are their start cell alone: the heading rule
// turns every worm's heading toward the two angles of the shared start cell.
void BM_ManyWormsGeneration(benchmark::State& state)
{
    PassInputs run;
    CountingSurface surface;
    auto dance = run.BuildDance(DanceFields{std::to_string(state.range(0)), "553", "5", "0"}, surface);
    for (auto _ : state)
        dance->NextGeneration(run.Pass());
    state.SetLabel(std::to_string(state.range(0)) + " worms of one cell, * lastVal 0");
}
BENCHMARK(BM_ManyWormsGeneration)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
