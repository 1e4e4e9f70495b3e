// A tick on pictures of other sizes than the window's (the renderer's --size, the
// screensaver's screen): 16 worms at Pixel size 1, Length 5, "* lastVal" 0.75, Fade factor
// 1.5, on one thread, on 553 x 553 and on a 4K screen of 3840 x 2160. The worms reach as
// far on either, so the bigger picture should cost little more than the window's.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "counting_surface.h"
#include "picture/dance_session.h"
#include "picture/transposed_surface.h"
#include "platform/row_pool.h"
#include "simulation/dance_options.h"
#include "simulation/random_source.h"

namespace {

// A dance on a picture of the given size that has run 20 ticks.
struct RunningDance {
    RunningDance(int width, int height) : picture(width, height), surface(picture), session(random, surface)
    {
        session.Lines({DanceFields{"16", "1", "5", "0.75"}, "50", false}, options);
        for (int i = 0; i < 20; ++i)
            session.Tick(options);
    }
    RandomSource random;
    DanceOptions options;
    CountingSurface picture;
    TransposedSurface surface;
    DanceSession session;
};

void BM_TickOnPicture(benchmark::State& state)
{
    RunningDance run(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        run.session.Tick(run.options);
    state.SetLabel(std::to_string(state.range(0)) + " x " + std::to_string(state.range(1)));
}
BENCHMARK(BM_TickOnPicture)->Args({553, 553})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

} // namespace
