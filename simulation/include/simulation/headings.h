#pragma once
// The heading rule: before a worm grows, it and every earlier worm turn their headings
// halfway toward the angle between their start cells. Nothing reads the headings yet;
// they are kept exactly so that steering can build on them.

#include <utility>

// The angles the rule gives a pair from the earlier worm's start cell minus the later
// one's (dx along rows, dy along columns): first for the later worm, then for the
// earlier one. "Wormhate" turns both round.
std::pair<double, double> HeadingAngles(float dx, float dy, bool wormhate);

// A heading turned halfway toward `angle`, stored in single precision.
inline float TurnHeading(float heading, double angle)
{
    return static_cast<float>((static_cast<double>(heading) + angle) * 0.5);
}

// `times` turns toward one angle. The turn is monotone in the heading, so the headings
// settle on a fixed value after a few dozen turns; the remaining turns change nothing.
float TurnHeadingRepeatedly(float heading, double angle, long long times);
