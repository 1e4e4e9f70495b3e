// What a dance really takes from the allocator, per worm, beside what the memory budget
// counts for it: glibc's figures (mallinfo2) over many worms, so one-off allocations do not
// show. A one-cell worm (Pixel size 553) shows the overheads most plainly.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>

#include "address_space_limit.h"
#include "counting_surface.h"
#include "simulation/dance_options.h"
#include "simulation/dance_setup.h"
#include "simulation/random_source.h"

namespace {

// The heap's blocks in use and what is mapped beside the heap (the large grids' own
// mappings among it).
uint64_t InUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<uint64_t>(info.uordblks) + MappedBytes() - static_cast<uint64_t>(info.arena);
}

void BM_DanceMemory(benchmark::State& state)
{
    const auto worms = static_cast<int32_t>(state.range(0));
    const auto side = static_cast<int32_t>(state.range(1));
    const DanceFields fields{std::to_string(worms), std::to_string(side), "5", "0.75"};
    CountingSurface surface;
    uint64_t taken = 0;
    for (auto _ : state) {
        RandomSource random;
        const uint64_t before = InUse();
        auto dance = BuildDance(fields, surface, random);
        taken = InUse() - before;
        benchmark::DoNotOptimize(dance.get());
    }
    const auto perWorm = [worms](uint64_t bytes) { return static_cast<double>(bytes) / worms; };
    state.counters["bytes_per_worm"] = perWorm(taken);
    state.counters["counted_per_worm"] = perWorm(DanceBytes(worms, side, 553, 553));
    state.counters["cell_bytes_per_worm"] = perWorm(uint64_t(worms) * (553 / side) * (553 / side) * sizeof(float));
    state.SetLabel(std::to_string(worms) + " worms, Pixel size " + std::to_string(side));
}
BENCHMARK(BM_DanceMemory)
    ->Args({1000000, 553})
    ->Args({100000, 50})
    ->Args({1000, 5})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
