// A stroke call visits a cell, then either steps straight on (one unused draw) or branches
// into the arriving direction and its two neighbours (one draw each, each child's whole
// subtree laid before the next child's draw). The walk lays a stroke's straight run in one
// loop, keeps one frame per branching whose children are not all taken (the last child
// replaces its parent's frame; a branching whose children's children all die needs none),
// and reads the draws it uses from the cycle of draw parities
// (simulation/draw_parities.h), counting every draw made: the random state is worked out
// from that count only when the walk hands it back.

#include "stroke_walk.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "platform/arith.h"
#include "platform/errors.h"
#include "simulation/branching.h"
#include "simulation/draw_parities.h"
#include "simulation/random_source.h"
#include "simulation/stroke_rules.h"
#include "tree_recorder.h"

namespace {

// Makes room for more frames than `open`. Growing is the one step of the walk that can
// fail (memory exhausted), so the random state with every draw the walk has made
// (`drawn`) is written back first: whatever ends the walk, its draws stay made. The room
// grows fourfold, which copies less and touches fewer fresh pages than doubling while an
// endless tree's frames grow to millions.
[[gnu::noinline, gnu::cold]] StrokeFrame* GrowFrames(StrokeFrames& frames, std::size_t open, RandomSource& random,
                                                     uint32_t drawn)
{
    random = RandomSource::AtState(drawn);
    frames.Enlarge(std::max<std::size_t>(1024, 4 * frames.Capacity()), open);
    return frames.Data();
}

// The longest Length whose last level's draws fit in one read of the parities: the third
// child's draw comes at most 2 (|Length| + 3) draws after the first.
constexpr int64_t kLastLevelMaxMagnitude = 25;

// The walk of one tree with the options fixed. The count of draws made lives in the walk
// while it runs; the random state is worked out from it when the walk ends and before its
// frames grow.
template <bool kClamp, bool kCircular, bool kRecord>
class StrokeWalk {
public:
    StrokeWalk(const StrokeGrid& grid, int64_t limit, RandomSource& random, StrokeFrames& frames, TreeRecorder* recorder)
        : recorder_(recorder), cells_(grid.cells), width_(grid.width), height_(grid.height), maxLength_(grid.maxLength),
          magnitude_(grid.maxLength < 0 ? -int64_t{grid.maxLength} : int64_t{grid.maxLength}),
          rcRange_(grid.rcRange), limit_(limit > 0 ? limit : 0), left_(limit_), start_(random.State()),
          place_(DrawCyclePlace(random.State())), random_(random), frames_(frames), frame_(frames.Data())
    {
    }

    // The stroke calls of the tree in their order: each one's straight run and branching
    // cell, then the next child that lives, until none is left or the limit is reached.
    void Run(const StrokeCall& start)
    {
        if (!Alive(start.value))
            return;
        Stroke stroke{start.value, start.r, start.c, start.depth, start.dr, start.dc,
                      StepsToBranch(start.depth, maxLength_)};
        StartLine();
        if (!LayFirstStep(stroke) || !LayStroke(stroke))
            return;
        // No depth on the way reaches the counter's end: every child steps |Length| - 1
        // times straight on before it branches.
        if (int64_t{stroke.depth} + limit_ + magnitude_ <= kMaxDepth) {
            LayChildren();
            return;
        }
        if constexpr (kRecord)
            recorder_->NoLines();
        while (NextLivingChild(stroke) && LayStroke(stroke)) {
        }
    }

    int64_t Laid() const { return limit_ - left_; }
    uint32_t RandomState() const { return RandomJump::Steps(drawn_).Apply(start_); }
    uint64_t Draws() const { return drawn_; }

private:
    // A stroke call whose value is alive, and the straight steps before its branching cell.
    struct Stroke {
        float value;
        int32_t r;
        int32_t c;
        int32_t depth;
        int32_t dr;
        int32_t dc;
        int64_t straight;
    };

    // The first call's value comes from outside: its first cell takes it as it is, and the
    // straight steps after it take it normalised, so it may die there. (A child's value is
    // normalised already and stays as it is.) False when the tree ends here.
    bool LayFirstStep(Stroke& s)
    {
        if (s.straight == 0)
            return true;
        if (!LayStraightRun(s, 1))
            return false;
        --s.straight;
        s.value = NormalizedValue<kCircular>(s.value);
        return Alive(s.value);
    }

    // The straight run, then the branching cell. False when the limit cuts the tree.
    bool LayStroke(Stroke& s)
    {
        if ((s.straight > 0 && !LayStraightRun(s, s.straight)) || left_ == 0)
            return false;
        Lay(s.r, s.c, s.value);
        --left_;
        OpenBranching(s);
        return true;
    }

    // Lays `steps` cells, each followed by a step on and its unused draw. False when the
    // limit cuts the run.
    bool LayStraightRun(Stroke& s, int64_t steps)
    {
        const int64_t run = steps < left_ ? steps : left_;
        for (int64_t i = 0; i < run; ++i) {
            Lay(s.r, s.c, s.value);
            s.r = PositionOnGrid<kClamp>(s.r + s.dr, height_);
            s.c = PositionOnGrid<kClamp>(s.c + s.dc, width_);
        }
        left_ -= run;
        drawn_ += static_cast<uint64_t>(run);
        s.depth = static_cast<int32_t>(static_cast<uint32_t>(s.depth) + static_cast<uint32_t>(run));
        return run == steps;
    }

    // A frame for the children of the branching cell just laid, unless all of them die at
    // once; then only their draws remain.
    void OpenBranching(const Stroke& s)
    {
        const int dir = DirectionIndex(s.dr, s.dc);
        const float childValue = ChildValue<kCircular>(s.value, rcRange_);
        if (Alive(childValue)) {
            if (open_ == frames_.Capacity())
                frame_ = GrowFrames(frames_, open_, random_, RandomState());
            frame_[open_++] = {s.depth, s.r, s.c, childValue, static_cast<uint8_t>(dir), 0};
        } else {
            drawn_ += static_cast<uint64_t>(kChildren[dir].count);
        }
    }

    // Takes up the next child of the innermost open branching: an odd draw gives the child
    // the branching's value, an even one gives it 0 and it dies at once, so the children
    // before the first odd draw are passed over in one step. False when no branching is
    // left open.
    bool NextLivingChild(Stroke& s)
    {
        Direction child;
        const StrokeFrame* const branching = NextChild(child);
        if (branching == nullptr)
            return false;
        s = {branching->childValue,
             PositionOnGrid<kClamp>(branching->r + child.dr, height_),
             PositionOnGrid<kClamp>(branching->c + child.dc, width_),
             WrapAdd(branching->depth, 1),
             child.dr,
             child.dc,
             ChildStraightSteps(branching->depth)};
        return true;
    }

    // The innermost open branching that has a living child left, and that child's
    // direction; nullptr when no branching is left open. The branching's frame may be
    // closed already: it stays readable until the next frame is opened.
    const StrokeFrame* NextChild(Direction& child)
    {
        while (open_ != 0) {
            StrokeFrame& open = frame_[open_ - 1];
            const Children& children = kChildren[open.dir];
            const int taken = NextOdd(open, children);
            if (taken >= 0) {
                child = children.dirs[taken];
                return &open;
            }
        }
        return nullptr;
    }

    // Draws for the waiting children of `open` up to the first odd draw and returns that
    // child's index, or -1 when every draw is even. The frame is closed when its last
    // child is taken (it stays readable until the next frame is opened), by arithmetic
    // rather than a branch that a random tree mispredicts.
    int NextOdd(StrokeFrame& open, const Children& children)
    {
        const int waiting = children.count - open.next;
        const uint64_t odd = DrawParitiesAt(place_ + static_cast<uint32_t>(drawn_) + 1u) & ((1u << waiting) - 1u);
        if (odd == 0) {
            drawn_ += static_cast<uint64_t>(waiting);
            --open_;
            return -1;
        }
        const int skipped = std::countr_zero(odd);
        drawn_ += static_cast<uint64_t>(skipped) + 1u;
        const int taken = open.next + skipped;
        open.next = static_cast<uint8_t>(taken + 1);
        open_ -= static_cast<std::size_t>(taken + 1 == children.count);
        return taken;
    }

    // The children of the open branchings, every one stepping |Length| - 1 times straight
    // on and then branching: the walk's hot loop, with its counts kept in locals. A child
    // whose own children all die at once, and their draws, are laid with it.
    void LayChildren()
    {
        const bool lastLevels = magnitude_ <= kLastLevelMaxMagnitude;
        Direction child;
        while (const StrokeFrame* const open = NextChild(child)) {
            const float value = open->childValue;
            int32_t r = PositionOnGrid<kClamp>(open->r + child.dr, height_);
            int32_t c = PositionOnGrid<kClamp>(open->c + child.dc, width_);
            if (left_ < magnitude_) {
                // The limit cuts this stroke within its straight run.
                if (left_ > 0) {
                    StartLine();
                    LayLine(r, c, child, value, left_);
                }
                drawn_ += static_cast<uint64_t>(left_);
                left_ = 0;
                return;
            }
            StartLine();
            LayLine(r, c, child, value, magnitude_);
            left_ -= magnitude_;
            drawn_ += static_cast<uint64_t>(magnitude_ - 1);
            const int dir = DirectionIndex(child.dr, child.dc);
            const Children& children = kChildren[dir];
            const float childValue = ChildValue<kCircular>(value, rcRange_);
            if (!Alive(childValue)) {
                drawn_ += static_cast<uint64_t>(children.count);
            } else if (lastLevels && left_ >= 3 * magnitude_ && !Alive(ChildValue<kCircular>(childValue, rcRange_))) {
                LayLastLevel(r, c, children, childValue);
            } else {
                if (open_ == frames_.Capacity())
                    frame_ = GrowFrames(frames_, open_, random_, RandomState());
                frame_[open_++] = {0, r, c, childValue, static_cast<uint8_t>(dir), 0};
            }
        }
    }

    // The children of the branching at (r, c), each of `value`, whose own children all die
    // at once: each living one takes one draw to live, then |Length| - 1 straight draws and
    // its children's three. Which of them live follows from one read of the parities, and
    // they are laid with no frame.
    void LayLastLevel(int32_t r, int32_t c, const Children& children, float value)
    {
        const uint64_t odd = DrawParitiesAt(place_ + static_cast<uint32_t>(drawn_) + 1u);
        const uint64_t lived = static_cast<uint64_t>(magnitude_) + 2u;
        uint64_t at = 0;
        unsigned living = 0;
        uint64_t lineDraws[3];   // the draws before each child's line, for the record
        for (int k = 0; k < 3; ++k) {
            const uint64_t bit = (odd >> at) & 1u;
            living |= static_cast<unsigned>(bit) << k;
            lineDraws[k] = drawn_ + at + 1u;
            at += 1u + bit * lived;
        }
        drawn_ += at;
        for (; living != 0; living &= living - 1u) {
            const int k = std::countr_zero(living);
            if constexpr (kRecord)
                recorder_->Line(lineDraws[k]);
            const Direction d = children.dirs[k];
            int32_t cr = PositionOnGrid<kClamp>(r + d.dr, height_);
            int32_t cc = PositionOnGrid<kClamp>(c + d.dc, width_);
            LayLine(cr, cc, d, value, magnitude_);
            left_ -= magnitude_;
        }
    }

    // Lays `count` (at least 1) cells from (r, c) on, one step in direction d apart, and
    // leaves (r, c) on the last. A line that stays on the grid is laid by stepping through
    // the cells, and handed to the record as one line; it can neither wrap nor meet an
    // edge.
    [[gnu::always_inline]] void LayLine(int32_t& r, int32_t& c, Direction d, float value, int64_t count)
    {
        const int64_t span = count - 1;
        const int64_t lastR = r + span * d.dr;
        const int64_t lastC = c + span * d.dc;
        if (lastR >= 0 && lastR < height_ && lastC >= 0 && lastC < width_) {
            const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(r) * width_ + c;
            const std::ptrdiff_t step = std::ptrdiff_t{d.dr} * width_ + d.dc;
            std::ptrdiff_t index = first;
            for (int64_t i = 0; i < count; ++i, index += step) {
                float& cell = cells_[index];
                cell = NormalizedValue<kCircular>(cell + value);
            }
            if constexpr (kRecord)
                recorder_->VisitLine<kCircular>(first, step, DirectionIndex(d.dr, d.dc), value, count);
            r = static_cast<int32_t>(lastR);
            c = static_cast<int32_t>(lastC);
            return;
        }
        for (int64_t i = 0; i < span; ++i) {
            Lay(r, c, value);
            r = PositionOnGrid<kClamp>(r + d.dr, height_);
            c = PositionOnGrid<kClamp>(c + d.dc, width_);
        }
        Lay(r, c, value);
    }

    // A child of a branching at depth d starts at d + 1 and branches at d + |Length|,
    // unless the counter wraps on the way; then the general rule decides.
    int64_t ChildStraightSteps(int32_t d) const
    {
        return d + magnitude_ <= kMaxDepth ? magnitude_ - 1 : StepsToBranch(WrapAdd(d, 1), maxLength_);
    }

    // The record's line starts here, after the draws made so far.
    [[gnu::always_inline]] void StartLine()
    {
        if constexpr (kRecord)
            recorder_->Line(drawn_);
    }

    void Lay(int32_t r, int32_t c, float value) { LayAt(static_cast<std::ptrdiff_t>(r) * width_ + c, value); }

    [[gnu::always_inline]] void LayAt(std::ptrdiff_t index, float value)
    {
        float& cell = cells_[index];
        cell = NormalizedValue<kCircular>(cell + value);
        if constexpr (kRecord)
            recorder_->Visit(index, value);
    }

    TreeRecorder* const recorder_;
    float* const cells_;
    const int32_t width_;
    const int32_t height_;
    const int32_t maxLength_;
    const int64_t magnitude_;
    const float rcRange_;
    const int64_t limit_;
    int64_t left_;            // values the limit still allows
    const uint32_t start_;    // the random state before the tree's first draw
    const uint32_t place_;    // where start_ sits in the cycle of draw parities
    uint64_t drawn_ = 0;      // draws made
    RandomSource& random_;    // written back when the walk ends and before its frames grow
    StrokeFrames& frames_;
    StrokeFrame* frame_;      // frames_'s frames, the open ones first
    std::size_t open_ = 0;    // branchings open
};

template <bool kClamp, bool kCircular, bool kRecord>
WalkOutcome Walk(const StrokeGrid& grid, const StrokeCall& start, int64_t limit, RandomSource& random,
                 StrokeFrames& frames, TreeRecorder* recorder)
{
    StrokeWalk<kClamp, kCircular, kRecord> walk(grid, limit, random, frames, recorder);
    walk.Run(start);
    random = RandomSource::AtState(walk.RandomState());
    return {walk.Laid(), walk.Draws()};
}

template <bool kRecord>
WalkOutcome WalkWithOptions(const StrokeGrid& grid, const StrokeCall& start, StrokeOptions options, int64_t limit,
                            RandomSource& random, StrokeFrames& frames, TreeRecorder* recorder)
{
    if (options.boundaries) {
        return options.circular ? Walk<true, true, kRecord>(grid, start, limit, random, frames, recorder)
                                : Walk<true, false, kRecord>(grid, start, limit, random, frames, recorder);
    }
    return options.circular ? Walk<false, true, kRecord>(grid, start, limit, random, frames, recorder)
                            : Walk<false, false, kRecord>(grid, start, limit, random, frames, recorder);
}

} // namespace

WalkOutcome WalkStroke(const StrokeGrid& grid, const StrokeCall& start, StrokeOptions options, int64_t limit,
                       RandomSource& random, StrokeFrames& frames, TreeRecorder* recorder)
{
    if (grid.maxLength == 0) {
        // The first cell is laid; the branching test then divides by zero.
        if (!Alive(start.value) || limit <= 0)
            return {0, 0};
        float& cell = grid.cells[static_cast<std::ptrdiff_t>(start.r) * grid.width + start.c];
        cell = options.circular ? NormalizedValue<true>(cell + start.value) : NormalizedValue<false>(cell + start.value);
        throw DivisionByZero();
    }
    return recorder != nullptr ? WalkWithOptions<true>(grid, start, options, limit, random, frames, recorder)
                               : WalkWithOptions<false>(grid, start, options, limit, random, frames, nullptr);
}
