#pragma once
// The one naming of errors: the message the window's error box and the renderer show for
// any error that escapes, before the full-stop rule of DisplayMessage.

#include <exception>
#include <string>

// "Out of memory" for an allocation that failed, the whole message of an AppError (also
// where a field's text in it holds a NUL), what() of any other std::exception. Never
// raises.
std::string ErrorMessage(std::exception_ptr error) noexcept;
