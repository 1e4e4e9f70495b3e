// wormdance-render: a worm dance's pictures as PNG files, without a window.

#include <cstdio>

#include <QCoreApplication>

#include "platform/thread_memory.h"
#include "tools/render_job.h"

int main(int argc, char* argv[])
{
    KeepThreadsSmall();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("wormdance-render"));
    return RenderToolMain(QCoreApplication::arguments(), stdout, stderr);
}
