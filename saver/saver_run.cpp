#include "saver/saver_run.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <exception>
#include <memory>

#include "picture/dance_session.h"
#include "picture/pixel_surface.h"
#include "picture/transposed_surface.h"
#include "platform/convert.h"
#include "platform/error_message.h"
#include "platform/errors.h"
#include "platform/worker_threads.h"
#include "saver/x_window.h"
#include "simulation/random_source.h"

namespace {

using Clock = std::chrono::steady_clock;

// One picture of the window's size and the session that dances on it.
class SaverDance {
public:
    SaverDance(RandomSource& random, const SaverSettings& settings, QSize size)
        : settings_(settings),
          picture_(size.width(), size.height(), kScreenGround),
          transposed_(picture_),
          session_(random, transposed_, WorkerThreadCount())
    {
    }

    // A new dance from the fields, its first generation painted.
    void Lines()
    {
        session_.Lines({settings_.fields, settings_.interval, false}, settings_.options);
        ticks_ = 0;
    }

    // A tick; one that fails starts a new dance, unless the dance failed at its first.
    void Tick()
    {
        try {
            session_.Tick(settings_.options);
            ++ticks_;
        } catch (...) {
            if (ticks_ == 0)
                throw;
            Lines();
        }
    }

    // Lines where the window holds one cell at least, as at the start: a Pixel size beyond
    // the window's smaller side holds no dance there, but may once the window grows, so it
    // leaves the picture unpainted (false). Any other failure is the dance's, and raises.
    bool LinesWhereACellFits()
    {
        if (SmallerThanACell())
            return false;
        Lines();
        return true;
    }

    // Lines for a new size of the window the dance began in. The options served there, so
    // a dance that cannot begin now fails for the size (smaller than one cell, or too big
    // for the memory): false, the picture left unpainted.
    bool LinesAtNewSize()
    {
        try {
            Lines();
            return true;
        } catch (...) {
            return false;
        }
    }

    uint32_t Interval() const { return session_.Timer().interval; }
    const PixelPicture& Picture() const { return picture_.Picture(); }

private:
    // Whether the Pixel size, where it reads as a number, is beyond the picture's smaller
    // side; one that does not read is Lines' to report.
    bool SmallerThanACell() const
    {
        try {
            return StrToInt(settings_.fields.side) > std::min(picture_.Width(), picture_.Height());
        } catch (const ConversionError&) {
            return false;
        }
    }

    const SaverSettings& settings_;
    PixelSurface picture_;        // outlives the session's dance, which refers to it
    TransposedSurface transposed_;
    DanceSession session_;
    uint64_t ticks_ = 0;          // since the dance began
};

// Milliseconds from now until `deadline`, as poll() takes them; -1 for none.
int WaitUntil(std::optional<Clock::time_point> deadline)
{
    if (!deadline)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// xscreensaver ends its hacks with SIGTERM: whatever the parent left, it ends the program.
void EndOnTerm()
{
    signal(SIGTERM, SIG_DFL);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &term, nullptr);
}

} // namespace

int RunSaver(const SaverSettings& settings, std::FILE* err)
{
    EndOnTerm();
    try {
        XWindow window(settings.display, settings.window);
        // The saver's one sequence, through every dance it starts.
        RandomSource random = settings.seed ? RandomSource::Seeded(*settings.seed) : RandomSource();

        auto dance = std::make_unique<SaverDance>(random, settings, window.Size());
        // A window smaller than one cell (a preview may be) stays black until it grows.
        bool begun = dance->LinesWhereACellFits();
        window.Put(dance->Picture());
        const auto next = [&] {
            const auto interval = std::chrono::milliseconds(dance->Interval());
            return interval.count() > 0 ? std::optional(Clock::now() + interval) : std::nullopt;
        };
        std::optional<Clock::time_point> deadline = begun ? next() : std::nullopt;

        for (;;) {
            pollfd connection{window.Descriptor(), POLLIN, 0};
            poll(&connection, 1, WaitUntil(deadline));
            const XWindow::Events events = window.Take();
            if (events.gone)
                return 0;
            if (events.resized) {
                dance.reset();
                dance = std::make_unique<SaverDance>(random, settings, window.Size());
                // A size no dance fits stays black, without ticks, until the next change. Until
                // a dance has begun, the options have not served: a dance that cannot begin
                // for anything but the window's size ends the program, as at the start.
                const bool started = begun ? dance->LinesAtNewSize() : dance->LinesWhereACellFits();
                begun = begun || started;
                deadline = started ? next() : std::nullopt;
                window.Put(dance->Picture());
            } else if (events.exposed) {
                window.Put(dance->Picture());
            }
            if (deadline && Clock::now() >= *deadline) {
                dance->Tick();
                window.Put(dance->Picture());
                // The next period starts when this tick is done: ticks never queue up.
                deadline = next();
            }
        }
    } catch (...) {
        std::fprintf(err, "wormdance: %s\n", DisplayMessage(ErrorMessage(std::current_exception())).c_str());
        return 1;
    }
}
