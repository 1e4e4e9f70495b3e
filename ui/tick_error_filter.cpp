#include "ui/tick_error_filter.h"

void TickErrorFilter::TickFailed(const std::string& message, QWidget* over) noexcept
{
    if (shown_ == message)
        return;
    if (ErrorDisplay::Show(message, over))
        Seen(message);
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
