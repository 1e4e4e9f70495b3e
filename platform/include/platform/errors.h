#pragma once
// The run-time errors the program can meet. Each carries the text the error box shows
// (before the full-stop rule of DisplayMessage is applied).

#include <stdexcept>
#include <string>

// Base of every error the program itself raises. Message() is the whole message, also
// when a field's text in it holds a NUL character; what() is the same text.
class AppError : public std::runtime_error {
public:
    explicit AppError(const std::string& message) : std::runtime_error(message), message_(message) {}
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

// A field's text that is not a number of the wanted kind.
class ConversionError : public AppError {
public:
    using AppError::AppError;
    static ConversionError NotInteger(const std::string& text);
    static ConversionError NotFloat(const std::string& text);
};

// Integer division or remainder with a zero divisor.
class DivisionByZero : public AppError {
public:
    DivisionByZero() : AppError("Division by zero") {}
};

// A result too large for the floating-point format it is stored in.
class FloatOverflow : public AppError {
public:
    FloatOverflow() : AppError("Floating point overflow") {}
};

// The system refused a timer.
class TimerUnavailable : public AppError {
public:
    TimerUnavailable() : AppError("Not enough timers available") {}
};

// Parameters the program refuses before it builds anything (out of range, too large).
class ParameterError : public AppError {
public:
    using AppError::AppError;
};

// The text an error box shows for a message: a full stop is added when the message is
// not empty and its last character sorts after ".".
std::string DisplayMessage(const std::string& message);
