#include "tools/run_memory.h"

#include <algorithm>
#include <limits>

#include "picture_qt/webp_animation.h"
#include "platform/memory_limits.h"
#include "platform/worker_threads.h"
#include "tools/frame_pipeline.h"

namespace {

constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();

// A worker's PNG encoder: zlib's deflate state and libpng's rows.
constexpr uint64_t kPngScratch = uint64_t{512} << 10;

uint64_t Sum(uint64_t a, uint64_t b) { return a > kMost - b ? kMost : a + b; }

} // namespace

int PipelineThreads(const RenderJob& job)
{
    // The animation takes its frames one at a time: beside the dance, one worker is all it
    // can use (two are asked for, as one means none).
    return job.framesDir.isEmpty() ? std::min(WorkerThreadCount(), 2) : WorkerThreadCount();
}

uint64_t RunBytes(const RenderJob& job, int width, int height)
{
    const bool framesWanted = !job.framesDir.isEmpty();
    const bool animationWanted = !job.animation.isEmpty();
    if (!framesWanted && !animationWanted)
        return 0;
    const uint64_t picture =
        HeapBytes(static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0)) * 4);
    // A frame in flight is a copy of the picture, and its PNG: at most about half as much
    // again, fast compression of RGB with no alpha.
    const uint64_t frame = framesWanted ? picture + picture / 2 : picture;
    uint64_t bytes = FramePipeline::Bytes(PipelineThreads(job), frame, framesWanted ? kPngScratch : 0);
    if (animationWanted) {
        const uint64_t frames = Sum(job.ticks, 1);
        const uint64_t perFrame = WebpAnimation::Bytes(width, height, 1) - WebpAnimation::Bytes(width, height, 0);
        const uint64_t file = frames > kMost / perFrame ? kMost : WebpAnimation::Bytes(width, height, frames);
        bytes = Sum(bytes, file);
    }
    return bytes;
}
