#include "saver/saver_run.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <exception>
#include <optional>

#include "picture/restarting_dance.h"
#include "platform/error_message.h"
#include "platform/errors.h"
#include "platform/worker_threads.h"
#include "saver/x_window.h"
#include "simulation/random_source.h"

namespace {

using Clock = std::chrono::steady_clock;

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

        const QSize size = window.Size();
        RestartingDance dance(random, {settings.fields, settings.interval, false}, size.width(), size.height(),
                              settings.options, WorkerThreadCount());
        const auto putWhole = [&] {
            dance.TakeChanged();
            window.Put(dance.Picture());
        };
        putWhole();
        // The ticks keep their period from one deadline to the next, so a tick's own time
        // does not stretch it; one that ends past the next deadline starts the period
        // afresh from its end, so ticks never queue up.
        const auto next = [&](std::optional<Clock::time_point> from) -> std::optional<Clock::time_point> {
            const std::optional<uint32_t> interval = dance.TickInterval();
            if (!interval)
                return std::nullopt;
            const Clock::time_point now = Clock::now();
            const Clock::time_point due = from.value_or(now) + std::chrono::milliseconds(*interval);
            return due > now ? due : now + std::chrono::milliseconds(*interval);
        };
        std::optional<Clock::time_point> deadline = next(std::nullopt);

        for (;;) {
            pollfd connection{window.Descriptor(), POLLIN, 0};
            poll(&connection, 1, window.HasQueued() ? 0 : WaitUntil(deadline));
            const XWindow::Events events = window.Take();
            if (events.gone)
                return 0;
            if (events.resized) {
                dance.NewSize(window.Size().width(), window.Size().height(), settings.options);
                deadline = next(std::nullopt);
                putWhole();
            } else if (events.exposed) {
                putWhole();
            }
            if (deadline && Clock::now() >= *deadline) {
                dance.Tick(settings.options);
                // Only what the paint changed; a dance started again paints on the same picture.
                window.PutPart(dance.Picture(), dance.TakeChanged());
                deadline = next(deadline);
            }
        }
    } catch (...) {
        std::fprintf(err, "wormdance: %s\n", DisplayMessage(ErrorMessage(std::current_exception())).c_str());
        return 1;
    }
}
