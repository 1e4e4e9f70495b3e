// wormdance-render: a worm dance's pictures as PNG files, without a window.

#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/signal_cleanup.h"
#include "platform/standard_descriptors.h"
#include "platform/thread_memory.h"
#include "tools/render_command_line.h"
#include "tools/render_job.h"

int main(int argc, char* argv[])
{
    HoldClosedStandardDescriptors();
    KeepThreadsSmall();
    // Every frame copies its picture and its encoders take a few MB and give them back:
    // kept on the heap for the next frame, rather than handed back to the system and
    // faulted in again page by page. (The cells' grids are mappings of their own.)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // A reader that went away, or a file past the size limit (ulimit -f), is a failed
    // write, said as such, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    const ParsedArguments parsed = ParseRenderArguments(std::vector<std::string>(argv, argv + argc));
    // Stopped by a signal, the run leaves no temporary file behind. Only a run writes
    // files, so only a run starts the watcher's thread.
    std::optional<SignalCleanup> cleanup;
    if (parsed.outcome == ParsedArguments::Outcome::Run)
        cleanup.emplace();
    return RenderToolMain(parsed, stdout, stderr);
}
