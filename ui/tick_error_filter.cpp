#include "ui/tick_error_filter.h"

#include "ui/error_box.h"

void TickErrorFilter::TickFailed(const std::string& message, QWidget* over) noexcept
{
    if (shown_ == message)
        return;
    if (ErrorDisplay::Show(message, over))
        Seen(message);
}

void TickErrorFilter::LinesFailed(const std::string& message, QWidget* over) noexcept
{
    if (ErrorDisplay::Show(message, over)) {
        Seen(message);
        return;
    }
    try {
        heldLines_ = message;
        heldOver_ = over;
        // At once as the box closes, before any other event: a tick ending meanwhile would
        // open its box first and put this one off.
        QObject::connect(ErrorDisplay::OpenBox(), &QDialog::finished, &boxEnds_, [this] { ShowHeldLines(); },
                         Qt::SingleShotConnection);
    } catch (...) {
        // Memory is short: the message goes where the box could not be made either.
        heldLines_.reset();
        ErrorDisplay::WriteToStandardError(message);
    }
}

void TickErrorFilter::ShowHeldLines() noexcept
{
    if (!heldLines_)
        return;
    const std::string message = std::move(*heldLines_);
    heldLines_.reset();
    LinesFailed(message, heldOver_);
}

void TickErrorFilter::Seen(const std::string& message) noexcept
{
    try {
        shown_ = message;
    } catch (...) {
        // Memory is short: without the record the next failure shows again, which is the
        // safer side.
        shown_.reset();
    }
}
