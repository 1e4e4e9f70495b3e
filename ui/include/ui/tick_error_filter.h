#pragma once
// Which of the window's errors open the error box. A tick that fails keeps failing at
// every interval until the user mends a field; if each failure opened a box as soon as the
// last one was closed, the window, blocked by each box in turn, could never be mended or
// even closed. So a tick's failure is shown once: a tick that fails again with the message
// the user has been shown stays silent (the timer goes on, and so do the failures), until
// a tick succeeds, a tick fails with another message, or Lines is pressed.
//
// Lines' own errors always show, and the message shown counts as seen by the ticks that
// follow (Length 0 fails Lines and then every tick alike). A press that waited behind a
// step can fail while that step's box is open; its message is kept and shown as soon as
// the box is closed (one box at a time), or Lines would seem to do nothing. A tick's
// failure dropped because a box was open has not been seen, so the next tick that fails
// with it after the box is closed shows it.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

#include "platform/error_message.h"
#include "ui/error_display.h"

class TickErrorFilter {
public:
    // Runs one tick's handler and shows its error, if any, by the rule above, over `over`.
    template <class Handler>
    void GuardTick(Handler&& handler, QWidget* over) noexcept
    {
        try {
            handler();
            shown_.reset();
        } catch (...) {
            TickFailed(ErrorMessage(std::current_exception()), over);
        }
    }
    // Runs the Lines handler and shows its error, if any, over `over`.
    template <class Handler>
    void GuardLines(Handler&& handler, QWidget* over) noexcept
    {
        shown_.reset();
        // A message still held from an earlier press gives way to this press's outcome.
        heldLines_.reset();
        try {
            handler();
        } catch (...) {
            LinesFailed(ErrorMessage(std::current_exception()), over);
        }
    }

private:
    void TickFailed(const std::string& message, QWidget* over) noexcept;
    void LinesFailed(const std::string& message, QWidget* over) noexcept;
    void ShowHeldLines() noexcept;
    void Seen(const std::string& message) noexcept;

    // The message the user has been shown, while the ticks keep failing with it.
    std::optional<std::string> shown_;
    // Lines' message waiting for the open box to close, and the window to show it over.
    std::optional<std::string> heldLines_;
    QPointer<QWidget> heldOver_;
    // Receives the open box's end; going with the filter, it takes the connection along.
    QObject boxEnds_;
};
