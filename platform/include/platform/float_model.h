#pragma once
// The floating-point model the exact pictures rest on, checked where the build can check
// it. Every cell value is rounded to single precision when it is stored, and the field
// conversions compute in 80-bit extended precision; a compiler or target that does either
// differently paints other pictures.

#include <cfloat>
#include <limits>

static_assert(FLT_EVAL_METHOD == 0,
              "float arithmetic must round every operation to single or as its type says, with no "
              "excess precision (x87 arithmetic would keep intermediate values wider)");
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "float and double must be IEEE 754 single and double precision");
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 80-bit extended format (64-bit significand): the field "
              "conversions round to it before the value is stored in single precision");
