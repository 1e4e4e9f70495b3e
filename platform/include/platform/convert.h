#pragma once
// Number conversions of the fields' texts. Both read the whole text, ignore the process
// locale (the decimal separator is always ".") and raise ConversionError with the whole
// text in the message when they refuse it. A blank is the space character alone.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/extended.h"

// Leading blanks, then either a decimal number with an optional sign in the 32-bit range,
// or a hexadecimal number after "$", "x", "X", "0x" or "0X" (no sign, at most eight
// significant digits, read as 32-bit two's complement). Nothing may follow the last digit.
int32_t StrToInt(const std::string& text);

// Leading blanks, optional sign, digits with an optional "." and further digits (at least
// one digit or the "."), an optional exponent, trailing blanks. Rounded once to the
// nearest extended value (ties to even), exactly, on every processor; a value beyond the
// extended range is refused.
Extended StrToFloat(const std::string& text);

// The same readings without raising: nullopt where the text is refused.
std::optional<int32_t> TryStrToInt(const std::string& text);
std::optional<Extended> TryStrToFloat(const std::string& text);

// A text of the form StrToFloat reads, before its rounding: the sign, and the digits before
// and after the "." as one integer (empty where there are none) times 10^exponent10.
struct DecimalText {
    bool negative = false;
    std::string digits;
    int64_t exponent10 = 0;
};
// nullopt where the text's form is refused; the range is the rounding's to judge.
std::optional<DecimalText> ReadDecimalText(const std::string& text);
