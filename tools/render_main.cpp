// wormdance-render: a worm dance's pictures as PNG files, without a window.

#include <csignal>
#include <cstdio>

#include <QCoreApplication>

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
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("wormdance-render"));
    return RenderToolMain(QCoreApplication::arguments(), stdout, stderr);
}
