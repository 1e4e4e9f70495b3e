#pragma once
// The heading rule: before a worm grows, it and every earlier worm turn their headings
// halfway toward the angle between their start cells. All worms of a dance share their
// start cell, so every pair turns toward the same two angles. Nothing reads the headings
// yet; they are kept exactly so that steering can build on them.

// The angles of a pair whose start cells coincide: the later worm turns toward
// `forLater`, the earlier toward `forEarlier`. "Wormhate" turns both round.
struct SharedStartAngles {
    double forLater;
    double forEarlier;
};
SharedStartAngles AnglesOfSharedStart(bool wormhate);

// A heading turned halfway toward `angle`, stored in single precision.
inline float TurnHeading(float heading, double angle)
{
    return static_cast<float>((static_cast<double>(heading) + angle) * 0.5);
}

// `times` turns toward one angle. The turn is monotone in the heading, so a heading
// settles on a fixed value after a few dozen turns; the turns after that change nothing.
float TurnHeadingRepeatedly(float heading, double angle, long long times);
