#pragma once
// What the model's passes are handed, for tests, benchmarks and fuzz targets that work on a
// dance's passes directly rather than through a DanceSession: the random source as the
// program starts it, the window's default options (changed by the test as it goes), the
// walk's frames, a pool of threads and a tree table that keeps nothing.

#include <memory>

#include "counting_surface.h"
#include "picture/paint_state.h"
#include "picture/render.h"
#include "platform/row_pool.h"
#include "platform/worker_threads.h"
#include "simulation/dance_options.h"
#include "simulation/dance_setup.h"
#include "simulation/growth_pass.h"
#include "simulation/random_source.h"
#include "simulation/tree_table.h"
#include "simulation/worm.h"
#include "simulation/worm_dance.h"

struct PassInputs {
    RandomSource random;
    DanceOptions options;
    StrokeFrames frames;
    // The passes' threads: as many as a front end gives its session, unless told.
    std::unique_ptr<RowPool> pool;
    // A tree table with no room: a tree grown with it is walked every time.
    TreeTable nothingKept;

    explicit PassInputs(int threads = WorkerThreadCount()) : pool(std::make_unique<RowPool>(threads))
    {
        nothingKept.SetRoom(0);
    }

    GrowthPass Pass() { return {random, options, frames, *pool}; }
    // Passes shared by `threads` threads from `workPerPart` cells of work on (a small one
    // splits even small passes).
    void UseThreads(int threads, int64_t workPerPart = RowPool::kDefaultWorkPerPart)
    {
        pool.reset();
        pool = std::make_unique<RowPool>(threads, workPerPart);
    }

    std::unique_ptr<cWormDance> BuildDance(const DanceFields& fields, PictureSize& image)
    {
        return ::BuildDance(fields, image, random);
    }
    // A worm initialised and seeded as the set-up does it, drawing from the random source.
    cWorm MakeWorm(int32_t width, int32_t height, int32_t maxLength, float rcRange)
    {
        cWorm w;
        w.Init(random, width, height, maxLength, rcRange);
        w.Seed(random);
        return w;
    }

    // Fading by the options' Fade factor, converted now.
    void Fade(cWormDance& dance) { dance.Fade(FadeFactorOf(options.fadeFactor), *pool); }
    void Render(const cWormDance& dance, PictureSurface& surface, PaintState& paint)
    {
        ::Render(dance, surface, options, paint, *pool);
    }
    void Render(const cWormDance& dance, CountingSurface& surface) { Render(dance, surface, surface.paint); }
};
