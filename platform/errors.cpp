#include "platform/errors.h"

ConversionError ConversionError::NotInteger(const std::string& text)
{
    return ConversionError("'" + text + "' is not a valid integer value");
}

ConversionError ConversionError::NotFloat(const std::string& text)
{
    return ConversionError("'" + text + "' is not a valid floating point value");
}

std::string DisplayMessage(const std::string& message)
{
    // Bytes compare as unsigned: the lead and trail bytes of any UTF-8 sequence are above
    // '.', just as the code point they encode is.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}
