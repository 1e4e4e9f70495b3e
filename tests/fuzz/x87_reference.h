#pragma once
// The conversion's rounding as it was computed before its exact integer form: the number
// the text spells, written in the form strtold reads and read by the C library into the
// x87's 80-bit long double. Kept only as the reference of the differential fuzz target,
// where the x87 exists.

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <optional>
#include <string>

#include "platform/convert.h"
#include "platform/extended.h"

static_assert(LDBL_MANT_DIG == 64 && LDBL_MIN_EXP == -16381, "the reference needs the x87's long double");

namespace x87 {

inline locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// The project's reading of the text's form, then the C library's rounding of the number it
// spells: the rounding is what this reference stands for.
inline std::optional<long double> TryStrToFloat(const std::string& text)
{
    const auto decimal = ReadDecimalText(text);
    if (!decimal)
        return std::nullopt;
    const std::string canonical = (decimal->negative ? "-" : "") + (decimal->digits.empty() ? "0" : decimal->digits) +
                                  "e" + std::to_string(decimal->exponent10);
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
