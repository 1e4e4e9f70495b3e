#pragma once
// The floating-point model the exact pictures rest on, checked where the build can check
// it. Every cell value is rounded to single precision when it is stored; a compiler or
// target that keeps wider intermediate values paints other pictures. (The field
// conversions' extended precision is computed in integers: platform/extended.h.)

#include <cfloat>
#include <limits>

static_assert(FLT_EVAL_METHOD == 0,
              "float arithmetic must round every operation to single or as its type says, with no "
              "excess precision (x87 arithmetic would keep intermediate values wider)");
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "float and double must be IEEE 754 single and double precision");
