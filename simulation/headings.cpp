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

namespace {

// Where a heading settles when turned toward an angle, and after how many turns. The
// worms of a dance start from a handful of headings and turn toward the same two angles,
// so a few remembered answers serve nearly every worm.
struct Settling {
    float from;
    double angle;
    float settled;
    long long turns;
};

constexpr int kRemembered = 8;
thread_local Settling tRemembered[kRemembered];
thread_local int tRememberedCount = 0;
thread_local int tNextSlot = 0;

} // namespace

float TurnHeadingRepeatedly(float heading, double angle, long long times)
{
    if (times <= 0)
        return heading;
    for (int i = 0; i < tRememberedCount; ++i) {
        const Settling& s = tRemembered[i];
        if (s.from == heading && s.angle == angle && times >= s.turns)
            return s.settled;
    }
    const float from = heading;
    long long turns = 0;
    for (; turns < times; ++turns) {
        const float turned = TurnHeading(heading, angle);
        if (turned == heading) {
            tRemembered[tNextSlot] = {from, angle, heading, turns};
            tNextSlot = (tNextSlot + 1) % kRemembered;
            if (tRememberedCount < kRemembered)
                ++tRememberedCount;
            break;
        }
        heading = turned;
    }
    return heading;
}
