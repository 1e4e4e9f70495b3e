#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>

#include "continuous_integration.h"
#include "exact_text.h"
#include "platform/arith.h"
#include "platform/convert.h"
#include "platform/errors.h"

void PrintTo(const Extended& e, std::ostream* out)
{
    *out << (e.negative ? "-" : "+") << std::hex << "0x" << e.significand << std::dec << " * 2^" << e.exponent;
}

namespace {

struct IntCase {
    const char* text;
    int32_t value;
};

// Hex digits fill 32 bits and wrap to negative, so $FFFFFFFF is -1, while decimals must fit the
// signed range. Leading zeros do not count towards either limit.
const IntCase kAcceptedInts[] = {
    {"0", 0}, {"5", 5}, {"+5", 5}, {"-5", -5}, {"   42", 42}, {"007", 7},
    {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"+0", 0}, {"-0", 0},
    {"0000000000002147483647", 2147483647},
    {"$10", 16}, {"0x10", 16}, {"0X10", 16}, {"x10", 16}, {"X1f", 31}, {"$FFFFFFFF", -1},
    {"$7FFFFFFF", 2147483647}, {"$80000000", INT32_MIN}, {"$000000001", 1}, {"  $a", 10},
    {"0x00000000FFFFFFFF", -1},
};

// Trailing blanks, a sign before a hex prefix and any leading whitespace but spaces are refused.
// The last literal is split because a hex escape would otherwise swallow the 5 as another digit.
const char* const kRefusedInts[] = {
    "", " ", "5 ", "5.0", "+", "-", "--5", "+-5", "- 5", "2147483648", "-2147483649",
    "99999999999999999999", "$", "0x", "x", "$100000000", "-$10", "+$10", "-0x10", "$ 1",
    "$1g", "0x1 ", "1e3", "\t5", "5\n", "00x10", "abc", "\xc2\xa0" "5",
};

// The extended values as significand * 2^exponent (platform/extended.h).
constexpr Extended Ext(uint64_t significand, int32_t exponent) { return Extended{false, significand, exponent}; }
constexpr Extended Negative(Extended e)
{
    e.negative = true;
    return e;
}

struct FloatCase {
    const char* text;
    Extended value;
};

const FloatCase kAcceptedFloats[] = {
    {"0.75", Ext(0xC000000000000000u, -64)}, {"1.5", Ext(0xC000000000000000u, -63)},
    {"1", Ext(0x8000000000000000u, -63)}, {"  1.5", Ext(0xC000000000000000u, -63)},
    {"1.5   ", Ext(0xC000000000000000u, -63)}, {"-2.5", Negative(Ext(0xA000000000000000u, -62))},
    {"+.5", Ext(0x8000000000000000u, -64)}, {"5.", Ext(0xA000000000000000u, -61)}, {".", Ext(0, 0)},
    {"-.", Negative(Ext(0, 0))}, {"+.", Ext(0, 0)}, {"1e", Ext(0x8000000000000000u, -63)},
    {"1E+", Ext(0x8000000000000000u, -63)}, {"2e-", Ext(0x8000000000000000u, -62)},
    {"1e3", Ext(0xFA00000000000000u, -54)}, {"1.5E-1", Ext(0x999999999999999Au, -66)}, {".e5", Ext(0, 0)},
    {"1e0500", Ext(0xF9B2FF649B8695D7u, 1597)}, {"1e00000000003", Ext(0xFA00000000000000u, -54)},
    {"1e-4999", Ext(0, 0)}, {"1e4900", Ext(0xAE9204275937A4C1u, 16214)},
    {"0.1", Ext(0xCCCCCCCCCCCCCCCDu, -67)}, {"1e39", Ext(0xBC143FA4E250EB31u, 66)},
};

// Texts where rounding twice, to extended and then to single, must give what it gives:
// texts near halfway between two extended values, near halfway between two singles (where
// the extended step lands on the halfway point and the single step's tie decides),
// subnormal singles, and the largest and smallest values of both formats.
struct RoundingCase {
    const char* text;
    Extended extended;
    std::optional<float> single; // nullopt: beyond the single range
};

const RoundingCase kRoundingCases[] = {
    // 1 + 2^-64, halfway between 1 and the next extended value: ties to even.
    {"1.0000000000000000000542101086242752217003726400434970855712890625", Ext(0x8000000000000000u, -63), 1.0f},
    {"1.0000000000000000000542101086242752217003726400434970855712890624999999", Ext(0x8000000000000000u, -63), 1.0f},
    {"1.00000000000000000005421010862427522170037264004349708557128906250000001", Ext(0x8000000000000001u, -63), 1.0f},
    // 1 + 3 * 2^-64 ties up, to the even neighbour.
    {"1.0000000000000000001626303258728256651011179201304912567138671875", Ext(0x8000000000000002u, -63), 1.0f},
    // 1 + 2^-24 is halfway between two singles; a text a little above it that lies within
    // half an extended step rounds to it first, then to the even single, 1.
    {"1.000000059604644775390625", Ext(0x8000008000000000u, -63), 1.0f},
    {"1.000000059604644775404177527156068805425093160010874271392822265625", Ext(0x8000008000000000u, -63), 1.0f},
    {"1.000000059604644775499045217248550443400745280086994171142578125", Ext(0x8000008000000001u, -63), 0x1.000002p+0f},
    // 2^-150, halfway between 0 and the smallest subnormal single; the same double rounding.
    {"0.000000000000000000000000000000000000000000000700649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625",
     Ext(0x8000000000000000u, -213), 0.0f},
    {"0.000000000000000000000000000000000000000000000700649232162408535471360359390717864387604213207819843032755107778515486309210080734148102411705602174658118931771413600093027632988162967109246892505325376987457275390625",
     Ext(0x8000000000000000u, -213), 0.0f},
    {"0.00000000000000000000000000000000000000000000070064923216240853561379387557711484559970284725124920034606959528281466080340678059658322587137776956015490290834261760148844212781060747374795028008520603179931640625",
     Ext(0x8000000000000002u, -213), 0x1p-149f},
    {"0.000000000000000000000000000000000000000000002101947696487225606385594374934874196920392912814773657635602425834686624028790902229957282543182373046875",
     Ext(0xC000000000000000u, -212), 0x1p-148f},
    {"1e-45", Ext(0xB6B00D69BB55C8D1u, -213), 0x1p-149f},
    {"1e-40", Ext(0x8B61313BBABCE2C6u, -196), 0x1.16c2p-133f},
    {"1.1754942e-38", Ext(0xFFFFFDD8EEB5053Cu, -190), 0x1.fffffcp-127f},
    // The largest single, and (2^24 - 1/2) * 2^104 above it, which rounds up out of the
    // range; so does a text just below it within half an extended step.
    {"340282346638528859811704183484516925440", Ext(0xFFFFFF0000000000u, 64), 0x1.fffffep+127f},
    {"340282356779733661637539395458142568448", Ext(0xFFFFFF8000000000u, 64), std::nullopt},
    {"340282356779733661637539395458142568447", Ext(0xFFFFFF8000000000u, 64), std::nullopt},
    {"340282356779733661600645907310723465216", Ext(0xFFFFFF7FFFFFFFFEu, 64), 0x1.fffffep+127f},
    // The largest extended value, just below the threshold of overflow.
    {"1.18973149535723176505351158982e4932", Ext(0xFFFFFFFFFFFFFFFFu, 16320), std::nullopt},
    // The smallest subnormal extended value, and texts on both sides of half of it.
    {"3.645199531882474602528405e-4951", Ext(1, -16445), 0.0f},
    {"1.82259976594123730126420296680e-4951", Ext(0, 0), 0.0f},
    {"1.82259976594123730126420296681e-4951", Ext(1, -16445), 0.0f},
    {"-1.82259976594123730126420296680e-4951", Negative(Ext(0, 0)), -0.0f},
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
            // Does not end the test, so the remaining texts are still tried.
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
    EXPECT_TRUE(StrToFloat("-.").negative);
    EXPECT_FALSE(StrToFloat(".").negative);
    EXPECT_TRUE(std::signbit(StoreSingle(StrToFloat("-1e-4999"))));
    EXPECT_FALSE(std::signbit(StoreSingle(StrToFloat("0"))));
}

TEST(StrToFloat, RoundsOnceToExtendedThenToSingle)
{
    for (const auto& c : kRoundingCases) {
        const Extended value = StrToFloat(c.text);
        EXPECT_EQ(value, c.extended) << '"' << c.text << '"';
        const auto single = RoundToSingle(value);
        ASSERT_EQ(single.has_value(), c.single.has_value()) << '"' << c.text << '"';
        if (single) {
            EXPECT_EQ(*single, *c.single) << '"' << c.text << '"';
            EXPECT_EQ(std::signbit(*single), std::signbit(*c.single)) << '"' << c.text << '"';
        }
    }
}

TEST(StrToFloat, ValuesBeyondTheExtendedRangeAreRefused)
{
    for (const char* text : {"1.18973149535723176505351158983e4932", "-1.2e4932", "1e4933", "0.0001e4937"})
        EXPECT_FALSE(TryStrToFloat(text).has_value()) << '"' << text << '"';
    // 10^4932 - 0.1, written out: within the range.
    EXPECT_EQ(StrToFloat(std::string(4933, '9') + "e-1"), StrToFloat("1e4932"));
}

TEST(StrToFloat, EveryDigitOfALongTextCounts)
{
    // (2^32 - 3)^2 * 2^-16446 lies halfway between two subnormal extended values and has
    // 11515 significant digits, as many as such a number can have; written out in full it
    // ties to the even neighbour, and any later digit but 0 tips it up.
    const std::string halfway = ExactText(0, 0xFFFFFFFA00000009u, -16446);
    const uint64_t even = 0x7FFFFFFD00000004u;
    EXPECT_EQ(StrToFloat(halfway), Ext(even, -16445));
    EXPECT_EQ(StrToFloat(halfway + std::string(20000, '0')), Ext(even, -16445));
    EXPECT_EQ(StrToFloat(halfway + std::string(20000, '0') + "1"), Ext(even + 1, -16445));
    EXPECT_EQ(StrToFloat(halfway.substr(0, halfway.size() - 1) + "4" + std::string(9000, '9')),
              Ext(even, -16445));
    // The same number with its point moved by the exponent.
    const std::string digits = halfway.substr(halfway.find_first_not_of("0."));
    EXPECT_EQ(StrToFloat(digits.substr(0, 68) + "." + digits.substr(68) + "e-4999"), Ext(even, -16445));
    // 2^-16446, half the smallest subnormal: ties to 0, and anything above it does not.
    const std::string half = ExactText(0, 1, -16446);
    EXPECT_EQ(StrToFloat(half), Ext(0, 0));
    EXPECT_EQ(StrToFloat(half + std::string(30000, '0') + "7"), Ext(1, -16445));
    // Three quarters of a step above a subnormal value rounds up. (The C library's strtold
    // reads this text one step low; in single both are 0.)
    const std::string threeQuarters = ExactText(1, 0xFE0E000000000203u, -16447);
    EXPECT_EQ(StrToFloat(threeQuarters), Ext(0x7F83800000000081u, -16445));
    EXPECT_EQ(StoreSingle(StrToFloat(threeQuarters)), 0.0f);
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
    const Extended point = StrToFloat("0.75");
    const bool refused = [] {
        try {
            StrToFloat("0,75");
            return false;
        } catch (const ConversionError&) {
            return true;
        }
    }();
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(point, Ext(0xC000000000000000u, -64));
    EXPECT_TRUE(refused);
}

TEST(StrToFloat, LongMantissasAreReadInExtendedPrecision)
{
    // 1 + 2^-63 is the extended value just above 1; written out in full it must not round
    // to 1 as a double would.
    const std::string text = "1.000000000000000000108420217248550443400745280086994171142578125";
    EXPECT_EQ(StrToFloat(text), Ext(0x8000000000000001u, -63));
    EXPECT_EQ(StrToFloat(std::string(3000, '0') + "1.5"), Ext(0xC000000000000000u, -63));
}
