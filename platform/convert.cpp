/*
 * Turns text into 32-bit integers and extended floating-point numbers. The Try functions answer
 * bad text with nullopt, which StrToInt and StrToFloat turn into a ConversionError. For floats,
 * ReadDecimalText only splits the text into sign, digits and power of ten, and DecimalToExtended
 * makes the value from them. Leading spaces are skipped in both kinds, trailing ones only in
 * floats.
 */
#include "platform/convert.h"

#include "decimal_to_extended.h"
#include "platform/errors.h"

#include <utility>

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

} // namespace

std::optional<int32_t> TryStrToInt(const std::string& text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    if (i == n)
        return std::nullopt;

    std::size_t hexStart = 0;
    // 0 stands for no prefix, as a prefix puts the first hex digit at 1 or later. No sign may come
    // before a prefix: "-$10" is read as decimal and fails at the "$".
    if (text[i] == '$' || text[i] == 'x' || text[i] == 'X')
        hexStart = i + 1;
    else if (text[i] == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        hexStart = i + 2;

    if (hexStart != 0) {
        if (hexStart == n)
            return std::nullopt;
        uint32_t value = 0;
        int significant = 0;
        for (std::size_t k = hexStart; k < n; ++k) {
            const int d = HexDigit(text[k]);
            if (d < 0)
                return std::nullopt;
            // Leading zeros do not count towards the eight digits that fill 32 bits. The bits are
            // then taken as they are, so "$FFFFFFFF" gives -1.
            if (significant > 0 || d != 0)
                ++significant;
            if (significant > 8)
                return std::nullopt;
            value = value << 4 | static_cast<uint32_t>(d);
        }
        return static_cast<int32_t>(value);
    }

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    if (i == n)
        return std::nullopt;
    // Magnitude limit: 2^31 - 1, or 2^31 with a minus sign.
    const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        if (!IsDigit(text[i]))
            return std::nullopt;
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
        // Checked after each digit, so the 64-bit magnitude cannot overflow however long the text
        // is.
        if (magnitude > limit)
            return std::nullopt;
    }
    // Negating as unsigned lets "-2147483648" through without a signed overflow.
    return static_cast<int32_t>(negative ? 0u - static_cast<uint32_t>(magnitude)
                                         : static_cast<uint32_t>(magnitude));
}

std::optional<DecimalText> ReadDecimalText(const std::string& text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    // The digits before and after the separator, as one integer scaled by a power of ten.
    bool anyDigit = false;
    bool separator = false;
    std::string digits;
    while (i < n && IsDigit(text[i])) {
        digits += text[i++];
        anyDigit = true;
    }
    std::size_t fractionDigits = 0;
    if (i < n && text[i] == '.') {
        separator = true;
        ++i;
        while (i < n && IsDigit(text[i])) {
            digits += text[i++];
            ++fractionDigits;
            anyDigit = true;
        }
    }
    // A lone "." passes, with no digits; a sign alone does not.
    if (!anyDigit && !separator)
        return std::nullopt;

    int exponent = 0;
    bool negativeExponent = false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        // Stopping at 500 keeps the int from overflowing: "1e4999" is read whole, while "1e5000"
        // leaves a digit over and is refused. An "e" with no digits after it counts as exponent 0.
        while (i < n && IsDigit(text[i]) && exponent < 500)
            exponent = exponent * 10 + (text[i++] - '0');
        if (i < n && IsDigit(text[i]))
            return std::nullopt;
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return std::nullopt;

    // "12.34e5" gives the digits 1234 and the exponent 5 - 2 = 3, that is 1234 * 10^3.
    const int64_t exponent10 = (negativeExponent ? -exponent : exponent) - static_cast<int64_t>(fractionDigits);
    return DecimalText{negative, std::move(digits), exponent10};
}

std::optional<Extended> TryStrToFloat(const std::string& text)
{
    const auto decimal = ReadDecimalText(text);
    if (!decimal)
        return std::nullopt;
    auto value = DecimalToExtended(decimal->digits, decimal->exponent10);
    // The conversion sees only the magnitude, so the sign is put on afterwards.
    if (value)
        value->negative = decimal->negative;
    return value;
}

int32_t StrToInt(const std::string& text)
{
    if (const auto value = TryStrToInt(text))
        return *value;
    throw ConversionError::NotInteger(text);
}

Extended StrToFloat(const std::string& text)
{
    if (const auto value = TryStrToFloat(text))
        return *value;
    throw ConversionError::NotFloat(text);
}
