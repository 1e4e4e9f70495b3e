// Stroke growth: the depth-first walk of one stroke tree, without recursion.
//
// A stroke call visits a cell, then either steps straight on (one unused draw) or
// branches into the arriving direction and its two neighbours (one draw each, each
// child's whole subtree laid before the next child's draw). The walk keeps one frame per
// branching whose children are not all taken; straight runs need no frame, and the last
// child replaces its parent's frame. Unused draws are gathered and applied in one jump
// before the next draw that is used.

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/arith.h"
#include "platform/errors.h"
#include "simulation/branching.h"
#include "simulation/live_options.h"
#include "simulation/random_source.h"
#include "simulation/stroke_reach.h"
#include "simulation/worm.h"

namespace {

// A branching whose children are not all taken yet. Every child of one branching gets
// either 0, which dies at once, or the same value: the branching's value times
// "* lastVal", normalised; so that value and whether it lives are worked out once.
struct Frame {
    int32_t depth;
    int32_t r;
    int32_t c;
    float childValue;
    uint8_t dir;
    uint8_t next;    // index of the next child to take
};

// Kept between trees so that growing allocates only while a tree is larger than any before.
thread_local std::vector<Frame> tFrames;

// Jumps of 1 .. kJumpTable draws, ready for the common gaps between used draws.
constexpr int kJumpTable = 64;
const std::array<RandomJump, kJumpTable + 1> kJumps = [] {
    std::array<RandomJump, kJumpTable + 1> jumps{};
    for (int k = 1; k <= kJumpTable; ++k)
        jumps[k] = jumps[k - 1].Then({kRandomMultiplier, kRandomIncrement});
    return jumps;
}();

inline uint32_t Advance(uint32_t state, uint64_t steps)
{
    return steps <= kJumpTable ? kJumps[steps].Apply(state) : RandomJump::Steps(steps).Apply(state);
}

// Steps from depth d until the depth (wrapping as a 32-bit signed counter) is a multiple
// of m, which is not 0. A remainder is zero exactly when the dividend is a multiple, so
// this is plain modular arithmetic, done in 64 bits.
int64_t StepsToBranch(int32_t d, int32_t m)
{
    const int64_t am = m < 0 ? -int64_t{m} : int64_t{m};
    const auto distance = [am](int64_t x) {
        int64_t rem = x % am;
        if (rem < 0)
            rem += am;
        return rem == 0 ? 0 : am - rem;
    };
    int64_t s = distance(d);
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    if (d + s > kMax)
        s = (kMax - d + 1) + distance(std::numeric_limits<int32_t>::min());
    return s;
}

template <bool kClamp>
inline int32_t StepOnto(int32_t x, int32_t step, int32_t size)
{
    x += step;
    if constexpr (kClamp) {
        if (x < 0) x = 0;
        if (x >= size) x = size - 1;
    } else {
        if (x < 0) x += size;
        else if (x >= size) x -= size;
    }
    return x;
}

template <bool kCircular>
inline float Normalized(float v)
{
    if constexpr (kCircular) {
        if (v < 0.0f)
            v = v + 1.0f;
        return static_cast<float>(std::fmod(static_cast<double>(v), 1.0));
    } else {
        v = v >= 0.0f ? v : 0.0f;      // also turns a NaN into 0
        return v > 1.0f ? 1.0f : v;
    }
}

inline bool Alive(float value) { return static_cast<double>(value) >= kStrokeThreshold; }

template <bool kClamp, bool kCircular>
int64_t GrowTree(cWorm& worm, float value, int32_t r, int32_t c, int32_t depth, int dir, int64_t budget)
{
    float* const cells = worm.cells.WritableInRegion();
    const int32_t width = worm.width;
    const int32_t height = worm.height;
    const int32_t m = worm.maxLength;
    const float rcRange = worm.rcRange;

    std::vector<Frame>& frames = tFrames;
    frames.clear();
    uint32_t state = gRandomState;
    uint64_t unused = 0;        // draws made since `state`, not yet applied to it
    int64_t visits = 0;

    // A child of a branching at depth D starts at D + 1 and branches again at D + |m|,
    // unless the counter wraps on the way; then the general rule decides.
    const int64_t magnitude = m < 0 ? -int64_t{m} : int64_t{m};
    const int64_t segment = magnitude - 1;
    bool fromBranching = false;

    const auto lay = [&](int32_t row, int32_t col, float v) {
        float& cell = cells[row * width + col];
        cell = Normalized<kCircular>(cell + v);
    };

    if (!Alive(value))
        goto done;
    for (;;) {
        // One stroke call (value, r, c, depth, dir) whose value is alive.
        {
            int64_t straight = fromBranching && depth != std::numeric_limits<int32_t>::min()
                    && int64_t{depth} - 1 + magnitude <= std::numeric_limits<int32_t>::max()
                ? segment
                : StepsToBranch(depth, m);
            const int8_t dr = static_cast<int8_t>(dir / 3 - 1);
            const int8_t dc = static_cast<int8_t>(dir % 3 - 1);
            if (straight > 0) {
                if (visits >= budget)
                    goto done;
                lay(r, c, value);
                ++visits;
                r = StepOnto<kClamp>(r, dr, height);
                c = StepOnto<kClamp>(c, dc, width);
                ++unused;
                depth = WrapAdd(depth, 1);
                // Values laid by a branching are normalised already; only a value handed
                // to Stroke from outside can change here, and then it may die.
                value = Normalized<kCircular>(value);
                --straight;
                if (!Alive(value))
                    goto nextChild;
                if (straight > 0) {
                    // The rest of the straight run: the value stays as it is.
                    const int64_t room = budget - visits;
                    const int64_t run = straight < room ? straight : room;
                    for (int64_t i = 0; i < run; ++i) {
                        lay(r, c, value);
                        r = StepOnto<kClamp>(r, dr, height);
                        c = StepOnto<kClamp>(c, dc, width);
                    }
                    visits += run;
                    unused += static_cast<uint64_t>(run);
                    depth = static_cast<int32_t>(static_cast<uint32_t>(depth) + static_cast<uint32_t>(run));
                    if (run < straight)
                        goto done;
                }
            }
            if (visits >= budget)
                goto done;
            lay(r, c, value);
            ++visits;
            const float childValue = Normalized<kCircular>(value * rcRange);
            if (Alive(childValue)) {
                frames.push_back({depth, r, c, childValue, static_cast<uint8_t>(dir), 0});
            } else {
                // Every child dies at once; only their draws remain.
                unused += static_cast<uint64_t>(kChildren[dir].count);
            }
        }

    nextChild:
        // Take the next living child of the innermost open branching; an odd draw gives a
        // child the branching's value, an even one gives it 0.
        for (;;) {
            if (frames.empty())
                goto done;
            Frame& f = frames.back();
            const Children& children = kChildren[f.dir];
            const int k = f.next++;
            state = Advance(state, unused + 1);
            unused = 0;
            const bool lives = (RandomDraw(state) & 1) != 0;
            const Frame branching = f;
            if (f.next == children.count)
                frames.pop_back();
            if (lives) {
                const Direction child = children.dirs[k];
                r = StepOnto<kClamp>(branching.r, child.dr, height);
                c = StepOnto<kClamp>(branching.c, child.dc, width);
                value = branching.childValue;
                depth = WrapAdd(branching.depth, 1);
                dir = DirectionIndex(child.dr, child.dc);
                fromBranching = true;
                break;
            }
        }
    }
done:
    // Draws made by straight steps since the last used draw are part of the sequence too.
    gRandomState = Advance(state, unused);
    return visits;
}

} // namespace

int64_t cWorm::Stroke(float value, int32_t r, int32_t c, int32_t depth, int32_t dr, int32_t dc, int64_t budget)
{
    const LiveOptions& options = CurrentOptions();
    // Nothing else runs on the thread while a tree grows, so the options read here are
    // the ones every step of the tree would read.
    const bool clamp = options.Boundaries();
    const bool circular = options.Circular();
    cells.Widen(StrokeReach(*this, value, r, c, depth, budget, clamp, circular));

    if (maxLength == 0) {
        // The first cell is laid; the branching test then divides by zero.
        if (!Alive(value) || budget <= 0)
            return 0;
        float cell = Cell(r, c) + value;
        Normalize(cell);
        cells.Set(r, c, cell);
        throw DivisionByZero();
    }
    const int dir = DirectionIndex(dr, dc);
    if (clamp)
        return circular ? GrowTree<true, true>(*this, value, r, c, depth, dir, budget)
                        : GrowTree<true, false>(*this, value, r, c, depth, dir, budget);
    return circular ? GrowTree<false, true>(*this, value, r, c, depth, dir, budget)
                    : GrowTree<false, false>(*this, value, r, c, depth, dir, budget);
}
