#pragma once
// Stroke growth written as plainly as it can be: recursive, one draw at a time, the
// options read at every step. The fast walk must match it cell for cell and draw for draw.

#include <cmath>

#include "platform/arith.h"
#include "simulation/live_options.h"
#include "simulation/random_source.h"
#include "simulation/worm.h"

namespace reference {

inline void Normalize(float& v)
{
    if (CurrentOptions().Circular()) {
        if (v < 0) v = static_cast<float>(static_cast<double>(v) + 1.0);
        v = static_cast<float>(std::fmod(static_cast<double>(v), 1.0));
    } else {
        if (!(v >= 0)) v = 0.0f;
        if (v > 1.0) v = 1.0f;
    }
}

inline void AdjustCell(const cWorm& w, int32_t& r, int32_t& c)
{
    if (CurrentOptions().Boundaries()) {
        if (r < 0) r = 0;
        if (r >= w.height) r = w.height - 1;
        if (c < 0) c = 0;
        if (c >= w.width) c = w.width - 1;
    } else {
        if (r < 0) r += w.height;
        r = r % w.height;
        if (c < 0) c += w.width;
        c = c % w.width;
    }
}

// Returns the values laid; stops laying (and drawing) once `budget` values are laid.
inline void Stroke(cWorm& w, float value, int32_t r, int32_t c, int32_t depth, int dr, int dc,
                   int64_t& visits, int64_t budget, bool& stopped)
{
    if (stopped || !(static_cast<double>(value) >= 0.1))
        return;
    if (visits == budget) {
        stopped = true;
        return;
    }
    float cell = static_cast<float>(static_cast<double>(w.cells[w.CellIndex(r, c)]) + static_cast<double>(value));
    Normalize(cell);
    w.cells.Set(r, c, cell);
    ++visits;
    if (IntMod(depth, w.maxLength) != 0) {
        int32_t nr = r + dr, nc = c + dc;
        AdjustCell(w, nr, nc);
        NextRandom();
        float v = value;
        Normalize(v);
        Stroke(w, v, nr, nc, WrapAdd(depth, 1), dr, dc, visits, budget, stopped);
        return;
    }
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            if (i == 0 && j == 0) continue;
            if (std::abs(j - dc) + std::abs(i - dr) > 1) continue;
            if (stopped) return;
            int32_t nr = r + i, nc = c + j;
            AdjustCell(w, nr, nc);
            const int n = NextRandom();
            const float t = static_cast<float>((n % 2) * static_cast<double>(w.rcRange));
            float v = static_cast<float>(static_cast<double>(value) * static_cast<double>(t));
            Normalize(v);
            Stroke(w, v, nr, nc, WrapAdd(depth, 1), i, j, visits, budget, stopped);
        }
    }
}

inline int64_t Grow(cWorm& w, int64_t budget = kMaxVisitsPerTree)
{
    const int p = NextRandom();
    const int q = NextRandom();
    int64_t visits = 0;
    bool stopped = false;
    Stroke(w, w.startValue, w.startRow, w.startCol, w.maxLength, 2 * (p % 2) - 1, 2 * (q % 2) - 1,
           visits, budget, stopped);
    return visits;
}

} // namespace reference
