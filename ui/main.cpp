// The program's entry point: the command line, the application, the main window, the
// message loop. The random source is already in its start-up state (seeded with 1, one
// draw dropped) before anything here runs: it is initialised statically.

#include <QApplication>
#include <QIcon>

#include <cstdlib>
#include <exception>
#include <optional>

#include "platform/error_message.h"
#include "ui/Unit1.h"
#include "ui/command_line.h"
#include "ui/error_display.h"

int main(int argc, char* argv[])
{
    try {
        if (const std::optional<int> status = CommandLine::AnswerBeforeStart(argc, argv))
            return *status;
        if (const std::optional<int> status = CommandLine::RunSaverIfAsked(argc, argv, std::getenv("XSCREENSAVER_WINDOW")))
            return *status;
        QApplication application(argc, argv);
        if (const std::optional<int> status = CommandLine::RefuseTheRest(application))
            return *status;
        // The taskbar's icon; the application's title stays the program file's name. The
        // desktop file's name lets docks match the window to its desktop entry and icon.
        application.setWindowIcon(QIcon(QStringLiteral(":/wormdance.png")));
        QGuiApplication::setDesktopFileName(QStringLiteral("wormdance"));
        try {
            TForm1 form;   // runs FormCreate
            form.show();
            application.exec();
        } catch (...) {
            ErrorDisplay::ShowAndWait(ErrorMessage(std::current_exception()));
        }
    } catch (...) {
        // Without an application object there is no box to show it in.
        ErrorDisplay::WriteToStandardError(ErrorMessage(std::current_exception()));
    }
    return 0;
}
