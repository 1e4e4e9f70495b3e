#pragma once
// What a render job's frames and animation take beside the dance and its picture, so that
// a run that could not finish is refused with the dance, before anything is painted.

#include <cstdint>
#include <string>

#include "picture/dance_session.h"
#include "simulation/worm_dance.h"
#include "tools/render_job.h"

// The most the job's frame pipeline (of `workers` threads, or WorkerThreadCount()) and
// animation take at once, for pictures of width x height; 0 for a job of one picture.
// Saturates at UINT64_MAX.
uint64_t RunBytes(const RenderJob& job, int width, int height);
uint64_t RunBytes(const RenderJob& job, int width, int height, int workers);

// The frame pipeline's threads for the job: WorkerThreadCount(), or fewer where their
// frames in flight would take more than half of `budget` (large pictures), or more than
// `budget` leaves beside the dance of the job's fields, so that a run goes slower rather
// than being refused; one holds a single frame, encoded as it comes. Fewer for a smaller
// budget, never more.
int FrameWorkers(const RenderJob& job, int width, int height, uint64_t budget);

// The room a job of one picture gives its dance within `budget`, that picture painted
// band by band as it is encoded on `threads` threads: beside the dance, the encoder's
// bands and stream (PaintedRgbPngBytes) rather than a canvas and its copy, which the
// dance's own check counts with every dance (CanvasBytes) and so finds given back in the
// budget. Its working room and the row pool's threads are counted as for every run.
RunRoom OnePictureRoom(int width, int height, int threads, uint64_t budget);

// Why the job's run, on one encoding thread, does not fit `budget` beside even a dance of
// no worms: the animation's frames, or the frames on their way to be encoded, before the
// full-stop rule. Empty where it fits, for a job of one picture (its dance is what does
// not fit), or where the job's N worms or Pixel size are not a dance's (Lines refuses
// those first).
std::string RunMemoryProblem(const RenderJob& job, int width, int height, uint64_t budget);

// The most the job's animation may take while it is gathered and finished, once `dance`
// has been built for the run within `budget`: what RunBytes foresaw for it and what the
// budget leaves beside the rest of the run. Its file's size shows only as its frames are
// encoded.
uint64_t AnimationRoom(const RenderJob& job, int width, int height, int workers, const cWormDance& dance,
                       uint64_t budget);
