#include "tools/run_memory.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "picture/render.h"
#include "picture_files/gif_animation.h"
#include "picture_files/png_encoding.h"
#include "picture_files/video_file.h"
#include "picture_files/webp_animation.h"
#include "platform/convert.h"
#include "platform/file_writer.h"
#include "platform/memory_limits.h"
#include "platform/thread_memory.h"
#include "platform/worker_threads.h"
#include "simulation/dance_setup.h"
#include "tools/frame_pipeline.h"

namespace {

constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();

// A worker's PNG encoder: zlib's deflate state and libpng's rows.
constexpr uint64_t kPngScratch = uint64_t{512} << 10;

uint64_t Sum(uint64_t a, uint64_t b) { return a > kMost - b ? kMost : a + b; }

// What the animation's file is foreseen to take, every frame of the run in it; a GIF's
// goes to the disk as it comes.
uint64_t AnimationFileBytes(const RenderJob& job, int width, int height)
{
    return job.animation.empty() || AnimatesGif(job) ? 0 : WebpAnimation::Bytes(width, height, Sum(job.ticks, 1));
}

// What the video's encoder holds; its file goes to the disk as it comes.
uint64_t VideoBytes(const RenderJob& job, int width, int height)
{
    const std::optional<VideoKind> kind = VideoKindOf(job.video);
    return job.video.empty() || !kind ? 0 : VideoFile::EncoderBytes(*kind, width, height, WorkerThreadCount());
}

// What the dance of the job's N worms and Pixel size takes with its picture, where both
// read and lie in range; none where Lines refuses them before it counts memory.
std::optional<uint64_t> FieldsDanceBytes(const RenderJob& job, int width, int height)
{
    const std::optional<int32_t> nWorms = TryStrToInt(job.fields.nWorms);
    const std::optional<int32_t> side = TryStrToInt(job.fields.side);
    if (!nWorms || !side || *nWorms < 0 || *side < 1 || *side > std::min(width, height))
        return std::nullopt;
    return Sum(DanceBytes(*nWorms, *side, width, height), PictureBytes(width, height));
}

} // namespace

uint64_t RunBytes(const RenderJob& job, int width, int height)
{
    return RunBytes(job, width, height, WorkerThreadCount());
}

int FrameWorkers(const RenderJob& job, int width, int height, uint64_t budget)
{
    const uint64_t dance = FieldsDanceBytes(job, width, height).value_or(0);
    int workers = WorkerThreadCount();
    for (; workers > 1; --workers) {
        const uint64_t run = RunBytes(job, width, height, workers);
        if (run <= budget / 2 && Sum(run, dance) <= budget)
            break;
    }
    return workers;
}

RunRoom OnePictureRoom(int width, int height, int threads, uint64_t budget)
{
    return {PaintedRgbPngBytes(width, height, threads, PictureRows::ScratchBytes(width)),
            Sum(budget, CanvasBytes(width, height))};
}

std::string RunMemoryProblem(const RenderJob& job, int width, int height, uint64_t budget)
{
    if (!FieldsDanceBytes(job, width, height))
        return {};
    const uint64_t noDance = Sum(DanceBytes(0, 1, width, height), PictureBytes(width, height));
    const uint64_t run = RunBytes(job, width, height, 1);
    if (run == 0 || Sum(run, noDance) <= budget)
        return {};
    const std::string pixels = std::to_string(width) + " \u00d7 " + std::to_string(height) + " pixels";
    const uint64_t file = AnimationFileBytes(job, width, height);
    if (file > 0 && Sum(run - file, noDance) <= budget)
        return "Not enough memory for an animation of " + std::to_string(Sum(job.ticks, 1)) + " frames of " + pixels;
    const uint64_t video = VideoBytes(job, width, height);
    if (video > 0 && Sum(run - video, noDance) <= budget)
        return "Not enough memory for a video of " + pixels;
    return "Not enough memory for frames of " + pixels;
}

uint64_t RunBytes(const RenderJob& job, int width, int height, int workers)
{
    const bool framesWanted = !job.framesDir.empty();
    const bool gifWanted = AnimatesGif(job);
    const bool animationWanted = !job.animation.empty() && !gifWanted;
    const bool videoWanted = !job.video.empty();
    if (!framesWanted && !animationWanted && !gifWanted && !videoWanted)
        return 0;
    const uint64_t picture =
        HeapBytes(static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0)) * 4);
    // A frame in flight is a copy of the picture; its PNG takes at most about half as much
    // again (fast compression of RGB with no alpha); an animation's frame also keeps the
    // picture before it, and its WebP rectangle is at most as large again.
    // A GIF's frame is an index a pixel.
    const uint64_t frame = picture + (framesWanted ? picture / 2 : 0) + (animationWanted ? 2 * picture : 0) +
                           (gifWanted ? picture / 4 : 0);
    const uint64_t scratch = (framesWanted ? kPngScratch : 0) +
                             (animationWanted ? WebpAnimation::EncoderBytes(width, height) : 0) +
                             (gifWanted ? GifAnimation::FrameBytes(width, height) : 0);
    // The frames' files are flushed by threads of their own while a batch is committed.
    const uint64_t flushing = framesWanted ? FileBatch::kFlushThreads * ThreadBytes() : 0;
    return Sum(Sum(FramePipeline::Bytes(workers, frame, scratch) + flushing, AnimationFileBytes(job, width, height)),
               VideoBytes(job, width, height));
}

uint64_t AnimationRoom(const RenderJob& job, int width, int height, int workers, const cWormDance& dance,
                       uint64_t budget)
{
    // The dance was fitted beside the whole run, its animation as foreseen; the animation
    // may also take what that leaves, beside the room the dance's tree table was given.
    const uint64_t run = RunBytes(job, width, height, workers);
    const uint64_t fitted = budget > run ? budget - run : 0;
    const uint64_t taken = DanceBytes(dance.nWorms, dance.side, width, height) + PictureBytes(width, height)
                           + TreeTableRoom(dance.nWorms, dance.side, width, height, fitted);
    return Sum(AnimationFileBytes(job, width, height), fitted > taken ? fitted - taken : 0);
}
