// The exact conversion against the x87's: the same numbers in range, the same extended value
// bit for bit, and the same single (or the same overflow) after the second rounding. Half
// the inputs are texts as they come; the other half build the exact decimal of a number
// near the hard places (halfway between two extended values, or two singles, subnormals,
// the ends of both ranges), which arbitrary bytes would seldom spell out.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "exact_text.h"
#include "platform/convert.h"
#include "x87_reference.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& text)
{
    std::fprintf(stderr, "%s: \"%.300s\"%s (%zu characters)\n", what, text.c_str(), text.size() > 300 ? "..." : "", text.size());
    std::abort();
}

// The C library's strtold reads some long texts whose value lies among the subnormal
// extended values one step away from the nearest (a value three quarters of a step above
// one, read as that one); whether the extended value, checked against exact fractions,
// is the nearest is the unit tests' to say. These values are all 0 in single, so nothing
// the conversions give changes; the single is still compared.
bool SubnormalStepApart(const Extended& a, const Extended& b)
{
    auto subnormal = [](const Extended& e) { return e.significand == 0 || e.exponent == Extended::kMinExponent; };
    const uint64_t x = a.significand;
    const uint64_t y = b.significand;
    return subnormal(a) && subnormal(b) && a.negative == b.negative && (x > y ? x - y : y - x) == 1;
}

void Compare(const std::string& text)
{
    const auto expected = x87::TryStrToFloat(text);
    const auto value = TryStrToFloat(text);
    if (expected.has_value() != value.has_value())
        Fail(value ? "accepted, refused by the x87" : "refused, accepted by the x87", text);
    if (!value)
        return;
    const Extended reference = x87::ToExtended(*expected);
    if (*value != reference && !SubnormalStepApart(*value, reference))
        Fail("extended value differs from the x87's", text);
    const float single = static_cast<float>(*expected);
    const auto rounded = RoundToSingle(*value);
    if (rounded.has_value() == std::isinf(single))
        Fail("overflow of single differs from the x87's", text);
    if (rounded && std::bit_cast<uint32_t>(*rounded) != std::bit_cast<uint32_t>(single))
        Fail("single value differs from the x87's", text);
}

// Where the values lie: the exponent of the leading bit.
struct Window {
    int low, width;
};
const Window kWindows[] = {{-30, 60}, {-152, 30}, {120, 9}, {-16447, 70}, {16370, 16}};

std::string NearHardPlace(const uint8_t* data, size_t size)
{
    uint8_t b[14] = {};
    for (size_t k = 0; k < sizeof b && k + 1 < size; ++k)
        b[k] = data[k + 1];
    uint64_t significand = 0;
    for (int k = 0; k < 8; ++k)
        significand = significand << 8 | b[k];
    significand |= uint64_t{1} << 63;
    // Cut to `precision` bits, as a value of that precision or halfway between two.
    const int precision = b[8] % 65;
    if (precision < 64) {
        significand &= ~uint64_t{0} << (63 - precision) << 1;
        if (b[9] & 1)
            significand |= uint64_t{1} << (63 - precision);
    }
    // Then moved a little: by nothing, by one unit `shift` places below the last bit, or
    // by half a unit of the significand's last bit, less or more one such unit.
    const int shift = 1 + b[10] % 31;
    const uint64_t unit = uint64_t{1} << (shift - 1);
    uint64_t low = significand << shift;
    uint32_t high = static_cast<uint32_t>(significand >> (64 - shift));
    const uint64_t offsets[] = {0, 1, unit, unit - 1, unit + 1, 0};
    const uint64_t offset = offsets[b[11] % 6];
    high += (low + offset < low) ? 1 : 0;
    low += offset;
    const Window& window = kWindows[b[12] % 5];
    const int exponent = window.low + b[13] % window.width - 63 - shift;
    return (b[9] & 2 ? "-" : "") + ExactText(high, low, exponent);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0 && data[0] == '#')
        Compare(NearHardPlace(data, size));
    else
        Compare(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
