#pragma once
// The program's command line: -h/--help prints the usage, -v/--version the version, and
// neither opens a window. The options Qt itself takes (-platform, -display, -style ...)
// work as in any Qt program; anything else is refused.

#include <optional>

class QCoreApplication;

class CommandLine {
public:
    // Before the application object exists, so that it works without a display: the exit
    // status when the command line asks only for the usage or the version (printed here),
    // otherwise nothing. Qt's own options are not known yet, so nothing is refused here.
    static std::optional<int> AnswerBeforeStart(int argc, char** argv);
    // Once the application has taken Qt's own options out: the exit status when anything
    // is left that the program does not take (the problem printed here), otherwise nothing.
    static std::optional<int> RefuseTheRest(const QCoreApplication& application);
    // Before the application object exists, after the usage and the version: when the
    // screensaver is asked for (--root, --window-id, or `saverWindow`, the value of
    // XSCREENSAVER_WINDOW, not null), runs it and gives its exit status (2 for unusable
    // options, printed here); otherwise nothing.
    static std::optional<int> RunSaverIfAsked(int argc, char** argv, const char* saverWindow);
};
