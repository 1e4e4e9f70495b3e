#pragma once
// The application's error display: a box with the error icon and one OK button, titled
// with the application's title, showing the error's message (with the full-stop rule).
//
// The box is application-modal, yet showing it never waits: the handler that failed
// returns at once and the timer's ticks go on behind the box. While a box is open, further
// errors are dropped, so a tick that fails at every interval leaves a single box.

#include <QString>

#include <exception>
#include <string>

class QMessageBox;

class ErrorDisplay {
public:
    // Opens the box for this message and returns, unless a box is open already.
    static void Show(const std::string& message);
    // Inside a catch block: shows the error being handled.
    static void ShowCurrentError();
    // Runs an event handler and shows whatever error escapes it: the message handling
    // around every handler.
    template <class Handler>
    static void Guard(Handler&& handler)
    {
        try {
            handler();
        } catch (...) {
            ShowCurrentError();
        }
    }
    // For start-up, outside any handler: shows the box and waits until it is closed.
    static void ShowAndWait(const std::string& message);

    // The box's title: the application's title, from the program file's name.
    static QString Title();
    // The box now open, or nullptr.
    static QMessageBox* OpenBox();

private:
    static QMessageBox* MakeBox(const std::string& message);
};
