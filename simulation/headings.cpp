#include "simulation/headings.h"

#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
} // namespace

SharedStartAngles AnglesOfSharedStart(bool wormhate)
{
    // dx = dy = 0: the rule takes pi/4 where dx is 0 and dy is not negative.
    double a = kPi / 4;
    if (wormhate)
        a += kPi;
    a = std::fmod(a + kTwoPi, kTwoPi);
    return {a, std::fmod(a - kPi, kTwoPi)};
}

float TurnHeadingRepeatedly(float heading, double angle, long long times)
{
    for (long long turn = 0; turn < times; ++turn) {
        const float turned = TurnHeading(heading, angle);
        if (turned == heading)
            break;
        heading = turned;
    }
    return heading;
}
