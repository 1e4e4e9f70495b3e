// The program's entry point: the application, the main window, the message loop.
// The random source is already in its start-up state (seeded with 1, one draw dropped)
// before anything here runs: it is initialised statically.

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <exception>

#include "platform/error_message.h"
#include "platform/errors.h"
#include "ui/Unit1.h"
#include "ui/error_display.h"

int main(int argc, char* argv[])
{
    try {
        QApplication application(argc, argv);
        // The taskbar's icon; the application's title stays the program file's name.
        application.setWindowIcon(QIcon(QStringLiteral(":/wormdance.png")));
        try {
            TForm1 form;   // runs FormCreate
            form.show();
            application.exec();
        } catch (...) {
            ErrorDisplay::ShowAndWait(ErrorMessage(std::current_exception()));
        }
    } catch (...) {
        // Without an application object there is no box to show it in.
        std::fprintf(stderr, "%s\n",
                     DisplayMessage(ErrorMessage(std::current_exception())).c_str());
    }
    return 0;
}
