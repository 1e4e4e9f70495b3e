// Trees met again and trees side by side: generations of big trees that die out (mean and
// longest), a tree laid again from its record, in values per second, and a generation of
// very many worms whose trees never die out. Cases named "threads N" run on a row pool of
// N threads (run them on N cores: taskset -c 0,1 for 2).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/row_pool.h"
#include "pass_inputs.h"
#include "simulation/growth_budget.h"

namespace {

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The generations timed one by one over all of a case's iterations: their mean and the
// longest.
struct GenerationTimes {
    double total = 0;
    double longest = 0;
    int64_t generations = 0;

    void Time(cWormDance& dance, PassInputs& run, int count)
    {
        for (int g = 0; g < count; ++g) {
            const auto start = std::chrono::steady_clock::now();
            dance.NextGeneration(run.Pass());
            const double ms = Milliseconds(std::chrono::steady_clock::now() - start);
            total += ms;
            longest = std::max(longest, ms);
        }
        generations += count;
    }
    void Report(benchmark::State& state) const
    {
        state.counters["mean ms"] = total / static_cast<double>(generations);
        state.counters["longest ms"] = longest;
    }
};

// 200 generations from a fresh start, the first included: their mean and the longest.
// Near "* lastVal" 1, or with many worms, the growth bound cuts trees, at a limit that
// changes from generation to generation.
void BM_Generations(benchmark::State& state)
{
    const int worms = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const std::string lastVal = "0." + std::to_string(state.range(2));
    constexpr int kGenerations = 200;
    GenerationTimes times;
    for (auto _ : state) {
        PassInputs run(threads);
        CountingSurface surface;
        auto dance = run.BuildDance(DanceFields{std::to_string(worms), "5", "5", lastVal}, surface);
        times.Time(*dance, run, kGenerations);
    }
    times.Report(state);
    state.SetLabel(std::to_string(worms) + " worms, Pixel size 5, Length 5, * lastVal " + lastVal + ", threads "
                   + std::to_string(threads));
}
BENCHMARK(BM_Generations)
    ->Args({16, 1, 92})->Args({16, 2, 92})->Args({16, 1, 93})->Args({16, 1, 95})->Args({64, 1, 92})
    ->Iterations(1)->Unit(benchmark::kMillisecond);

// The same dances once their trees come round: 200 generations after 400 (the states of a
// dance's generations run into a cycle; before it, most big trees are new).
void BM_GenerationsComeRound(benchmark::State& state)
{
    const int worms = static_cast<int>(state.range(0));
    const std::string lastVal = "0." + std::to_string(state.range(1));
    constexpr int kBefore = 400;
    constexpr int kGenerations = 200;
    GenerationTimes times;
    for (auto _ : state) {
        PassInputs run(1);
        CountingSurface surface;
        auto dance = run.BuildDance(DanceFields{std::to_string(worms), "5", "5", lastVal}, surface);
        for (int g = 0; g < kBefore; ++g)
            dance->NextGeneration(run.Pass());
        times.Time(*dance, run, kGenerations);
    }
    times.Report(state);
    state.SetLabel(std::to_string(worms) + " worms, Pixel size 5, Length 5, * lastVal " + lastVal + ", generations 400 to 599");
}
BENCHMARK(BM_GenerationsComeRound)->Args({16, 93})->Args({16, 95})->Args({64, 92})->Iterations(1)->Unit(benchmark::kMillisecond);

// The random state at which the dance's worm grows a tree of over a million values
// ("* lastVal" 0.92, Length 5), found by growing a probe worm tree after tree, and the
// values that tree lays.
struct BigTree {
    uint32_t start;
    int64_t laid;
};

BigTree FindBigTree(PassInputs& run, const cWormDance& dance)
{
    cWorm probe = run.MakeWorm(dance.cols, dance.rows, 5, 0.92f);
    const int64_t budget = GenerationBudget(5);
    uint32_t start = run.random.State();
    int64_t laid = 0;
    while ((laid = probe.Grow(run.Pass(), run.nothingKept, budget)) < 1000000)
        start = run.random.State();
    return {start, laid};
}

// One big tree (* lastVal 0.92, Length 5, over a million values), grown once, then laid
// again from its record at every iteration.
void BM_ReplayedTree(benchmark::State& state)
{
    PassInputs run(1);
    CountingSurface surface;
    auto dance = run.BuildDance(DanceFields{"1", "5", "5", "0.92"}, surface);
    const BigTree tree = FindBigTree(run, *dance);
    const uint32_t start = tree.start;
    const int64_t laid = tree.laid;
    run.random = RandomSource::AtState(start);
    dance->NextGeneration(run.Pass());
    int64_t values = 0;
    for (auto _ : state) {
        run.random = RandomSource::AtState(start);
        dance->NextGeneration(run.Pass());
        values += laid;
    }
    state.counters["values/s"] = benchmark::Counter(static_cast<double>(values), benchmark::Counter::kIsRate);
    state.SetLabel("* lastVal 0.92, Length 5, " + std::to_string(laid) + " values");
}
BENCHMARK(BM_ReplayedTree)->Unit(benchmark::kMillisecond);

// The same big tree grown the first time at every iteration (the table emptied before
// it): with the table taking down its visits, or with no room for them.
void BM_FirstWalk(benchmark::State& state)
{
    const bool record = state.range(0) != 0;
    PassInputs run(1);
    CountingSurface surface;
    auto dance = run.BuildDance(DanceFields{"1", "5", "5", "0.92"}, surface);
    const BigTree tree = FindBigTree(run, *dance);
    const uint32_t start = tree.start;
    const int64_t laid = tree.laid;
    int64_t values = 0;
    for (auto _ : state) {
        dance->treeTable.SetRoom(record ? TreeTable::kDefaultRoom : 0);
        run.random = RandomSource::AtState(start);
        dance->NextGeneration(run.Pass());
        values += laid;
    }
    state.counters["visits/s"] = benchmark::Counter(static_cast<double>(values), benchmark::Counter::kIsRate);
    state.SetLabel(std::string("* lastVal 0.92, Length 5, ") + (record ? "visits taken down" : "no room to take them down"));
}
BENCHMARK(BM_FirstWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The longest of 20 generations of 1,000 worms whose trees never die out (* lastVal 1),
// from a fresh start, the first included.
void BM_LongestEndlessGeneration(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    GenerationTimes times;
    constexpr int kGenerations = 20;
    for (auto _ : state) {
        PassInputs run(static_cast<int>(state.range(1)));
        CountingSurface surface;
        auto dance = run.BuildDance(DanceFields{"1000", std::to_string(side), "5", "1"}, surface);
        times.Time(*dance, run, kGenerations);
    }
    times.Report(state);
    state.SetLabel("1000 worms, Pixel size " + std::to_string(side) + ", Length 5, * lastVal 1, threads "
                   + std::to_string(state.range(1)));
}
BENCHMARK(BM_LongestEndlessGeneration)->Args({5, 1})->Args({1, 1})->Args({5, 2})->Args({1, 2})->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
