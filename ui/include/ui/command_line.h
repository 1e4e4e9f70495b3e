#pragma once
// The program's command line: -h/--help prints the usage (whatever else is given),
// -v/--version the version, and neither opens a window; --full-screen opens the window
// straight into its full screen; --root, --window-id ID and the dance's options make it the
// screensaver (saver/saver_options.h). The options Qt itself takes (-platform, -display, -style ...)
// work as in any Qt program; anything else is a usage error. All of it is judged before
// the display is opened, and a display that cannot be opened is told in one line.

#include <optional>

class QCoreApplication;

class CommandLine {
public:
    static constexpr int kUsageError = 2;
    static constexpr int kNoWindow = 1;

    // Before the application object exists, so that it works without a display: the exit
    // status when the program ends here (the usage or the version printed, the screensaver
    // run, or the problem: an option neither it nor Qt takes, a screensaver's option
    // without the screensaver, or no display to open the window on), otherwise nothing.
    // The screensaver runs for --root or --window-id, or for `saverWindow` (the value of
    // XSCREENSAVER_WINDOW, or null) when neither is given.
    static std::optional<int> AnswerBeforeStart(int argc, char** argv, const char* saverWindow);
    // Once the application has taken Qt's own options out: the usage error's status when
    // anything is left that neither takes (an option Qt leaves to another platform, such
    // as -display without X; the problem printed here), otherwise nothing.
    static std::optional<int> RefuseTheRest(const QCoreApplication& application);
    // Whether the window opens on the whole screen (--full-screen), the dance begun.
    static bool OpensFullScreen(const QCoreApplication& application);
};
