#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "continuous_integration.h"
#include "platform/convert.h"
#include "platform/errors.h"

namespace {

struct IntCase {
    const char* text;
    int32_t value;
};

const IntCase kAcceptedInts[] = {
    {"0", 0}, {"5", 5}, {"+5", 5}, {"-5", -5}, {"   42", 42}, {"007", 7},
    {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"+0", 0}, {"-0", 0},
    {"0000000000002147483647", 2147483647},
    {"$10", 16}, {"0x10", 16}, {"0X10", 16}, {"x10", 16}, {"X1f", 31}, {"$FFFFFFFF", -1},
    {"$7FFFFFFF", 2147483647}, {"$80000000", INT32_MIN}, {"$000000001", 1}, {"  $a", 10},
    {"0x00000000FFFFFFFF", -1},
};

const char* const kRefusedInts[] = {
    "", " ", "5 ", "5.0", "+", "-", "--5", "+-5", "- 5", "2147483648", "-2147483649",
    "99999999999999999999", "$", "0x", "x", "$100000000", "-$10", "+$10", "-0x10", "$ 1",
    "$1g", "0x1 ", "1e3", "\t5", "5\n", "00x10", "abc", "\xc2\xa0" "5",
};

struct FloatCase {
    const char* text;
    long double value;
};

const FloatCase kAcceptedFloats[] = {
    {"0.75", 0.75L}, {"1.5", 1.5L}, {"1", 1.0L}, {"  1.5", 1.5L}, {"1.5   ", 1.5L},
    {"-2.5", -2.5L}, {"+.5", 0.5L}, {"5.", 5.0L}, {".", 0.0L}, {"-.", 0.0L}, {"+.", 0.0L},
    {"1e", 1.0L}, {"1E+", 1.0L}, {"2e-", 2.0L}, {"1e3", 1000.0L}, {"1.5E-1", 0.15L},
    {".e5", 0.0L}, {"1e0500", 1e500L}, {"1e00000000003", 1000.0L}, {"1e-4999", 0.0L},
    {"1e4900", 1e4900L}, {"0.1", 0.1L}, {"1e39", 1e39L},
};

const char* const kRefusedFloats[] = {
    "", " ", "e5", "+", "-", "- 1", "1 .5", "1,5", "0,75", "1.5.", "..", "1e5000",
    "1e05000", "1e4933", "1.5x", "inf", "nan", "0x10", "$10", "1e+-3", "\t1", "1 e3",
    "1e 3", "++1",
};

} // namespace

TEST(StrToInt, AcceptedTexts)
{
    for (const auto& c : kAcceptedInts)
        EXPECT_EQ(StrToInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(StrToInt, RefusedTextsNameTheWholeText)
{
    for (const char* text : kRefusedInts) {
        try {
            StrToInt(text);
            ADD_FAILURE() << '"' << text << "\" was accepted";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

TEST(StrToFloat, AcceptedTexts)
{
    for (const auto& c : kAcceptedFloats)
        EXPECT_EQ(StrToFloat(c.text), c.value) << '"' << c.text << '"';
}

TEST(StrToFloat, NegativeSignIsKeptOnZero)
{
    EXPECT_TRUE(std::signbit(StrToFloat("-.")));
    EXPECT_FALSE(std::signbit(StrToFloat(".")));
}

TEST(StrToFloat, RefusedTextsNameTheWholeText)
{
    for (const char* text : kRefusedFloats) {
        try {
            StrToFloat(text);
            ADD_FAILURE() << '"' << text << "\" was accepted";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid floating point value");
        }
    }
}

TEST(StrToFloat, IgnoresTheProcessLocale)
{
    // A locale whose decimal separator is a comma must change nothing.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    bool comma = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_NUMERIC, name) && std::string(std::localeconv()->decimal_point) == ",") {
            comma = true;
            break;
        }
    }
    if (!comma) {
        std::setlocale(LC_NUMERIC, saved.c_str());
        if (UnderContinuousIntegration())
            FAIL() << "no locale with a decimal comma under CI=true (scripts/install-deps --test makes de_DE.UTF-8)";
        GTEST_SKIP() << "no locale with a decimal comma (scripts/install-deps --test makes de_DE.UTF-8)";
    }
    const long double point = StrToFloat("0.75");
    const bool refused = [] {
        try {
            StrToFloat("0,75");
            return false;
        } catch (const ConversionError&) {
            return true;
        }
    }();
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(point, 0.75L);
    EXPECT_TRUE(refused);
}

TEST(StrToFloat, LongMantissasAreReadInExtendedPrecision)
{
    // 1 + 2^-63 is the extended value just above 1; written out in full it must not round
    // to 1 as a double would.
    const std::string text = "1.000000000000000000108420217248550443400745280086994171142578125";
    EXPECT_EQ(StrToFloat(text), 1.0L + std::ldexp(1.0L, -63));
    EXPECT_EQ(StrToFloat(std::string(3000, '0') + "1.5"), 1.5L);
}
