// The conversions on arbitrary bytes: each result is a value or exactly the conversion
// error naming the text, and what is accepted reads as the C library reads it (the value
// where the C library's long double is the x87's extended format).

#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>

#include "platform/convert.h"
#include "platform/errors.h"

#if LDBL_MANT_DIG == 64 && LDBL_MIN_EXP == -16381
#include "x87_reference.h"
#define WD_X87_LONG_DOUBLE 1
#endif

namespace {

// Aborting turns a failed check into a crash, which the fuzzer reports together with the input
// that caused it.
[[noreturn]] void Fail(const char* what)
{
    __builtin_printf("%s\n", what);
    std::abort();
}

locale_t CLocale()
{
    // The static makes newlocale run once, on the first call; the locale is then kept for the life
    // of the process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

std::string Trimmed(const std::string& text)
{
    std::size_t a = text.find_first_not_of(' ');
    std::size_t b = text.find_last_not_of(' ');
    // For "  12 " a is 2 and b is 3, so substr(2, 2) gives "12". An empty or all-space text gives
    // npos for both searches, so testing a is enough.
    return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

void CheckInt(const std::string& text)
{
    std::optional<int32_t> value;
    try {
        value = StrToInt(text);
    } catch (const ConversionError& e) {
        if (e.Message() != "'" + text + "' is not a valid integer value")
            Fail("wrong integer message");
        if (TryStrToInt(text))
            Fail("StrToInt and TryStrToInt disagree");
        return;
    }
    // Independent reading of what was accepted.
    std::string t = text.substr(text.find_first_not_of(' '));
    // Wider than the result, so an accepted decimal number that wrapped at 32 bits would show up
    // as a difference.
    int64_t expected;
    if (t[0] == '$' || t[0] == 'x' || t[0] == 'X' || (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'))) {
        const std::string digits = t.substr(t[0] == '0' ? 2 : 1);
        // Hexadecimal digits give the bits of the 32-bit result, so $FFFFFFFF is expected to read
        // as -1.
        expected = static_cast<int32_t>(static_cast<uint32_t>(std::strtoull(digits.c_str(), nullptr, 16)));
    } else {
        expected = std::strtoll(t.c_str(), nullptr, 10);
    }
    if (*value != expected)
        Fail("integer value differs from the C library's");
}

void CheckFloat(const std::string& text)
{
    Extended value;
    try {
        value = StrToFloat(text);
    } catch (const ConversionError& e) {
        if (e.Message() != "'" + text + "' is not a valid floating point value")
            Fail("wrong float message");
        if (TryStrToFloat(text))
            Fail("StrToFloat and TryStrToFloat disagree");
        return;
    }
    if (text.find_first_not_of("0123456789.eE+- ") != std::string::npos)
        Fail("accepted a character outside the number's alphabet");
    // strtold reads the same number from the accepted text, the lone separator excepted.
    const std::string t = Trimmed(text);
    char* end = nullptr;
    const long double expected = strtold_l(t.c_str(), &end, CLocale());
    if (end == t.c_str()) {
        if (value.significand != 0)
            Fail("a text strtold cannot read gave a value other than 0");
        return;
    }
#ifdef WD_X87_LONG_DOUBLE
    if (value != x87::ToExtended(expected))
        Fail("float value differs from strtold's");
#else
    (void)expected;
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The explicit size keeps zero bytes inside the text instead of ending it there.
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckInt(text);
    CheckFloat(text);
    return 0;
}
