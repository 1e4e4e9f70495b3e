#pragma once
// wormdance-render without the process around it: running a dance as the window would,
// writing its pictures as PNG files and its run as an animated WebP, and the whole tool
// (its command line is render_command_line.h).

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "picture/pixel_surface.h"
#include "platform/output_paths.h"   // FramePath: the frames' names
#include "simulation/dance_options.h"
#include "simulation/dance_setup.h"
#include "simulation/defaults.h"

struct RenderJob {
    DanceFields fields;     // N worms, Pixel size, Length, * lastVal, as typed
    DanceOptions options;   // the check boxes and the Fade factor text
    std::string interval = kDefaults.interval;   // the Interval field, as typed
    uint64_t ticks = 0;     // timer ticks after the Lines press
    int width = kDefaults.pictureEdge;    // the picture's size, up to kLargestWidth x kLargestHeight
    int height = kDefaults.pictureEdge;
    // The random source seeded with this, as the program seeds 1 at start-up; none to draw
    // from it as it stands.
    std::optional<uint32_t> seed;
    // Paths are the file system's bytes, as the command line gave them.
    std::string output;      // the last picture's PNG; "-" for standard output; empty for none
    std::string framesDir;   // where every painted picture goes; empty for none
    std::string animation;   // the whole run as an animated WebP (or GIF, by its suffix); "-" for standard output; empty for none
    std::string video;       // the whole run as a video, its kind by its suffix (VideoKindOf); empty for none
};

// Whether the job's animation is a GIF (its name ends in .gif, in any case) rather than a WebP.
bool AnimatesGif(const RenderJob& job);

// The largest picture the renderer paints: 8K UHD.
inline constexpr int kLargestWidth = 7680;
inline constexpr int kLargestHeight = 4320;

// Told the frames written so far and the frames to write (the Lines picture and one per
// tick) when the job writes frames or an animation, otherwise the ticks done and the
// ticks asked for.
using RenderProgress = std::function<void(uint64_t done, uint64_t total)>;

// One Lines press with the job's fields, then its ticks, drawing from a random sequence of
// its own, started as the program starts it (so every run is a fresh start) or, with the
// job's seed, seeded with that as the program seeds 1. The Interval is read after the first
// picture, as the window reads it. Returns the last picture painted (the job's size; its
// grid the width and the height div the Pixel size); OUTPUT is not written here.
// With a frames folder, every painted picture is written there as frame-00000.png,
// frame-00001.png, ... (the folder is made when the first is written), on worker threads
// (WorkerThreadCount()) while the dance goes on. With an animation, the run is written as
// one lossless looping WebP once the last tick is done, each frame showing for the Interval
// (a GIF and a video are written as the frames come, and put in place at the end).
// Raises AppError (or std::bad_alloc) with the message the window's error box would show
// before its full-stop rule; frames already written stay, and no animation is written.
PixelPicture RunRenderJob(const RenderJob& job, const RenderProgress& progress = {});

// RunRenderJob, and its last picture as PNG data (EncodeRgbPng's on `threads` threads). A
// job of one picture paints that picture only as it is encoded, a few rows at a time on
// each encoding thread, never all of it in memory; the same bytes either way.
std::vector<char> RunRenderJobPng(const RenderJob& job, const RenderProgress& progress, int threads);

// Why the job's animation or video cannot show each frame for `milliseconds` (WebP and a
// video take 1 to WebpAnimation::kLongestFrame, a GIF GifAnimation::kShortestFrame to
// kLongestFrame), before the full-stop rule; empty when they can, or the job has neither.
std::string FrameIntervalProblem(const RenderJob& job, int32_t milliseconds);

struct ParsedArguments;

// The whole tool, its arguments parsed (render_command_line.h): runs, writes OUTPUT. Help
// and the version go to `out`, messages (each starting "wormdance-render: ") and the
// progress bar to `err`, an OUTPUT or animation of "-" to standard output. Nothing is written to a terminal, and OUTPUT and
// the animation may be neither one of the run's frames nor one file: all are refused
// before the run, as unusable arguments. An OUTPUT or animation that cannot be written
// (WritingProblem) is told before the run too, as an error. Returns the exit status: 0
// done, 1 an error (no OUTPUT written), 2 unusable arguments.
int RenderToolMain(const ParsedArguments& parsed, std::FILE* out, std::FILE* err);
