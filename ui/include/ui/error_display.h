#pragma once
// The application's error display: the error box (ui/error_box.h), over the window whose
// action failed, showing the error's message with the full-stop rule.
//
// The box is application-modal, yet showing it never waits: the handler that failed
// returns at once and the timer's ticks go on behind the box. While a box is open, further
// errors are not shown (ui/tick_error_filter.h keeps Lines' for later). Showing an error
// never raises, so nothing escapes into Qt's event loop: where even the box cannot be made
// (memory exhausted), the message goes to standard error instead.

#include <QString>

#include <exception>
#include <string>

class ErrorBox;
class QWidget;

class ErrorDisplay {
public:
    // Opens the box for this message over `over` (or the active window, or the screen's
    // centre) and returns, unless a box is open already. True when the user has been told:
    // the box opened, or the message went to standard error.
    static bool Show(const std::string& message, QWidget* over = nullptr) noexcept;
    // Inside a catch block: shows the error being handled.
    static bool ShowCurrentError(QWidget* over = nullptr) noexcept;
    // Runs an event handler and shows whatever error escapes it: the message handling
    // around every handler.
    template <class Handler>
    static void Guard(Handler&& handler, QWidget* over = nullptr) noexcept
    {
        try {
            handler();
        } catch (...) {
            ShowCurrentError(over);
        }
    }
    // For start-up, outside any handler: shows the box and waits until it is closed.
    static void ShowAndWait(const std::string& message) noexcept;

    // The box's title: the application's title, from the program file's name.
    static QString Title();
    // The box now open, or nullptr.
    static ErrorBox* OpenBox();

    // Where there is no box to show it in: the message as the box would show it, on
    // standard error. Allocates nothing.
    static void WriteToStandardError(const std::string& message) noexcept;

private:
    static ErrorBox* MakeBox(const std::string& message, QWidget* over);
};
