// wormdance-render: a worm dance's pictures as PNG files, without a window.

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/signal_cleanup.h"
#include "platform/thread_memory.h"
#include "tools/render_job.h"

int main(int argc, char* argv[])
{
    KeepThreadsSmall();
    // Stopped by a signal, the run leaves no temporary file behind.
    const SignalCleanup cleanup;
    // A reader that went away is a failed write, said as such, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    return RenderToolMain(std::vector<std::string>(argv, argv + argc), stdout, stderr);
}
