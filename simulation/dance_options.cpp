/*
 * Converts text with StrToFloat and passes the result through StoreSingle.
 */
#include "simulation/dance_options.h"

#include "platform/arith.h"
#include "platform/convert.h"

float FadeFactorOf(const std::string& text)
{
    return StoreSingle(StrToFloat(text));
}
