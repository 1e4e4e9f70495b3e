#include "picture/dance_session.h"

#include "picture/render.h"
#include "platform/convert.h"
#include "platform/freed_memory.h"

DanceSession::DanceSession(RandomSource& random, PictureSurface& surface, int threads, int64_t workPerPart)
    : random_(random),
      surface_(surface),
      timer_{static_cast<uint32_t>(StrToInt(kDefaults.interval)), false},
      pool_(threads, workPerPart)
{
}

void DanceSession::Lines(const LinesFields& fields, const DanceOptions& options, const RunRoom& room)
{
    // The old dance's strongest values (as large as its grids, at the most) go first,
    // leaving their room to the new dance; a tick gathers them again.
    strongest_ = StrongestValues();
    // The new dance is complete before the old one goes: a field that does not convert or
    // a refused parameter leaves the old dance as it was.
    std::unique_ptr<cWormDance> dance = BuildDance(fields.dance, surface_, random_, room.besideDance, room.budget);
    const bool replaced = dance_ != nullptr;
    dance_ = std::move(dance);
    // The old dance lay below the new one in the heap, which cannot shrink past it: its
    // pages go back to the system here, or a big dance left for a small one would keep
    // them.
    if (replaced)
        ReturnFreedMemory();

    // No fading before the first generation.
    dance_->FadeAndGrow(0.0f, {random_, options, frames_, pool_}, &strongest_);
    Render(*dance_, surface_, options, paint_, pool_, &strongest_);

    // Read only now, after the first picture: an unreadable Interval leaves the timer
    // setting as it was.
    const uint32_t interval = static_cast<uint32_t>(StrToInt(fields.interval));
    timer_ = {interval, !fields.single};
}

void DanceSession::Tick(const DanceOptions& options, Repaint repaint)
{
    if (!dance_)
        return;
    // The strongest values are gathered only for a paint.
    strongest_.Forget();
    dance_->FadeAndGrow(FadeFactorOf(options.fadeFactor), {random_, options, frames_, pool_},
                        repaint == Repaint::Yes ? &strongest_ : nullptr);
    if (repaint == Repaint::Yes)
        Render(*dance_, surface_, options, paint_, pool_, &strongest_);
}

void DanceSession::TicksPaintingLast(const DanceOptions& options, uint64_t ticks,
                                     const std::function<void(uint64_t done)>& afterTick)
{
    for (uint64_t done = 0; done < ticks;) {
        Tick(options, done + 1 == ticks ? Repaint::Yes : Repaint::No);
        ++done;
        if (afterTick)
            afterTick(done);
    }
}
