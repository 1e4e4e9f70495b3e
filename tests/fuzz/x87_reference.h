#pragma once
// The conversion as it was computed before its exact integer form: the text rebuilt in the
// form strtold reads and read by the C library into the x87's 80-bit long double. Kept
// only as the reference of the differential fuzz target, where the x87 exists.

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <optional>
#include <string>

#include "platform/extended.h"

static_assert(LDBL_MANT_DIG == 64 && LDBL_MIN_EXP == -16381, "the reference needs the x87's long double");

namespace x87 {

inline locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

inline bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

inline std::optional<long double> TryStrToFloat(const std::string& text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;

    std::string canonical;
    canonical.reserve(n + 8);
    if (i < n && (text[i] == '+' || text[i] == '-'))
        canonical += text[i++];

    bool anyDigit = false;
    bool separator = false;
    std::string digits;
    while (i < n && IsDigit(text[i])) {
        digits += text[i++];
        anyDigit = true;
    }
    std::string fraction;
    if (i < n && text[i] == '.') {
        separator = true;
        ++i;
        while (i < n && IsDigit(text[i])) {
            fraction += text[i++];
            anyDigit = true;
        }
    }
    if (!anyDigit && !separator)
        return std::nullopt;

    int exponent = 0;
    bool negativeExponent = false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        while (i < n && IsDigit(text[i]) && exponent < 500)
            exponent = exponent * 10 + (text[i++] - '0');
        if (i < n && IsDigit(text[i]))
            return std::nullopt;
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return std::nullopt;

    canonical += digits.empty() ? "0" : digits;
    if (!fraction.empty())
        canonical += "." + fraction;
    canonical += negativeExponent ? "e-" : "e";
    canonical += std::to_string(exponent);

    const long double value = strtold_l(canonical.c_str(), nullptr, CLocale());
    if (std::isinf(value))
        return std::nullopt;
    return value;
}

// The fields of the x87 format: 64 bits of significand with its leading bit, then the sign
// and a 15-bit exponent biased by 16383 (0 for subnormals, read as 1).
inline Extended ToExtended(long double value)
{
    unsigned char bytes[10];
    std::memcpy(bytes, &value, sizeof bytes);
    uint64_t significand = 0;
    std::memcpy(&significand, bytes, 8);
    const unsigned top = bytes[8] | unsigned{bytes[9]} << 8;
    const int biased = static_cast<int>(top & 0x7FFF);
    if (significand == 0)
        return Extended{(top & 0x8000) != 0, 0, 0};
    return Extended{(top & 0x8000) != 0, significand, (biased == 0 ? 1 : biased) - 16383 - 63};
}

} // namespace x87
