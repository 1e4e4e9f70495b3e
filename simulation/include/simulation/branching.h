#pragma once
// The directions a branching stroke takes: for each arriving direction, the directions at
// most one step from it (no move excluded), in the order row step outer, column step
// inner. For the eight real directions that is the arriving one and its two neighbours.

#include <array>
#include <cstdint>

struct Direction {
    int8_t dr;
    int8_t dc;
    friend constexpr bool operator==(Direction, Direction) = default;
};

struct Children {
    int count = 0;
    std::array<Direction, 4> dirs{};
};

constexpr int DirectionIndex(int dr, int dc) { return (dr + 1) * 3 + (dc + 1); }

constexpr std::array<Children, 9> MakeChildren()
{
    std::array<Children, 9> table{};
    for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
            Children& ch = table[DirectionIndex(dr, dc)];
            for (int i = -1; i <= 1; ++i) {
                for (int j = -1; j <= 1; ++j) {
                    if (i == 0 && j == 0)
                        continue;
                    const int distance = (j > dc ? j - dc : dc - j) + (i > dr ? i - dr : dr - i);
                    if (distance > 1)
                        continue;
                    ch.dirs[ch.count++] = {static_cast<int8_t>(i), static_cast<int8_t>(j)};
                }
            }
        }
    }
    return table;
}

inline constexpr std::array<Children, 9> kChildren = MakeChildren();
