#include "simulation/headings.h"

#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
} // namespace

std::pair<double, double> HeadingAngles(float dx, float dy, bool wormhate)
{
    double a;
    if (dx == 0.0f) {
        a = dy >= 0.0f ? kPi / 4 : -kPi / 4;
    } else {
        a = std::atan(static_cast<double>(dy) / static_cast<double>(dx));
        if (dx < 0.0f)
            a += kPi;
    }
    if (wormhate)
        a += kPi;
    a = std::fmod(a + kTwoPi, kTwoPi);
    const double later = a;
    const double earlier = std::fmod(a - kPi, kTwoPi);
    return {later, earlier};
}

float TurnHeadingRepeatedly(float heading, double angle, long long times)
{
    for (long long i = 0; i < times; ++i) {
        const float turned = TurnHeading(heading, angle);
        if (turned == heading)
            break;
        heading = turned;
    }
    return heading;
}
