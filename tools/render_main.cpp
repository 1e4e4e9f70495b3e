// wormdance-render: a worm dance's pictures as PNG files, without a window.

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/signal_cleanup.h"
#include "platform/thread_memory.h"
#include "tools/render_command_line.h"
#include "tools/render_job.h"

int main(int argc, char* argv[])
{
    KeepThreadsSmall();
    const ParsedArguments parsed = ParseRenderArguments(std::vector<std::string>(argv, argv + argc));
    // Stopped by a signal, the run leaves no temporary file behind. Only a run writes
    // files, so only a run starts the watcher's thread.
    std::optional<SignalCleanup> cleanup;
    if (parsed.outcome == ParsedArguments::Outcome::Run)
        cleanup.emplace();
    // A reader that went away is a failed write, said as such, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    return RenderToolMain(parsed, stdout, stderr);
}
