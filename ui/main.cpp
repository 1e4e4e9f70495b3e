// The program's entry point: the command line, the application, the main window, the
// message loop. The main window's random source is in the program's start-up state
// (seeded with 1, one draw dropped) from the moment the window is made.

#include <QApplication>
#include <QIcon>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "platform/error_message.h"
#include "platform/thread_memory.h"
#include "platform/worker_threads.h"
#include "ui/Unit1.h"
#include "ui/command_line.h"
#include "ui/error_display.h"
#include "ui/full_screen.h"
#include "ui/painting_threads.h"

namespace {

// While the application object is being made: Qt's messages go to standard error as
// usual, but its fatal one, that no platform plugin could start (a display the probe
// could not judge), ends the program with one more line and status 1 instead of abort().
void EndStartupOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (type != QtFatalMsg)
        return;
    std::fputs("wormdance: cannot open the window: no platform plugin could start.\n", stderr);
    std::fflush(nullptr);
    std::_Exit(CommandLine::kNoWindow);
}

} // namespace

int main(int argc, char* argv[])
{
    KeepThreadsSmall();
    try {
        // xscreensaver names the window its hacks draw in by this variable.
        const char* const saverWindow = std::getenv("XSCREENSAVER_WINDOW");
        if (const std::optional<int> status = CommandLine::AnswerBeforeStart(argc, argv, saverWindow))
            return *status;
        qInstallMessageHandler(EndStartupOnFatal);
        QApplication application(argc, argv);
        qInstallMessageHandler(nullptr);
        StartPaintingThreads(WorkerThreadCount());
        if (const std::optional<int> status = CommandLine::RefuseTheRest(application))
            return *status;
        // The taskbar's icon; the application's title stays the program file's name. The
        // desktop file's name lets docks match the window to its desktop entry and icon.
        application.setWindowIcon(QIcon(QStringLiteral(":/wormdance.png")));
        QGuiApplication::setDesktopFileName(QStringLiteral("wormdance"));
        try {
            TForm1 form;   // runs FormCreate
            form.show();
            if (CommandLine::OpensFullScreen(application)) {
                // As a screensaver would: the dance of the fields' defaults at once, and
                // the picture alone on the whole screen until Escape.
                form.Button1->click();
                form.fullScreen->Enter();
            }
            application.exec();
            if (form.StepBusy()) {
                // The window is closed while a step still runs (a long tick, a Lines of
                // millions of worms): end now, without waiting for it and without touching
                // what it uses.
                std::fflush(nullptr);
                std::_Exit(0);
            }
        } catch (...) {
            ErrorDisplay::ShowAndWait(ErrorMessage(std::current_exception()));
        }
    } catch (...) {
        // Without an application object there is no box to show it in.
        ErrorDisplay::WriteToStandardError(ErrorMessage(std::current_exception()));
    }
    return 0;
}
