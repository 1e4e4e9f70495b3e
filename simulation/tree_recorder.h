#pragma once
// Takes down the values a walk lays, in order, for the tree's record. Without "Circular" a
// cell's value is clamped into 0 .. 1 and every value laid is at least 0.1, so a cell
// visited often ends at 1.0 whatever it held before: after its first visit it holds at
// least 0.0, and the sum from 0.0 is a lower bound of its value (adding and clamping keep
// the order of what they are given). Once that bound reaches 1.0 the cell's later visits
// change nothing, and they are left out; so a tree of millions of visits leaves a record
// of a few per cell.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/bit_cast.h"
#include "simulation/tree_table.h"
#include "simulation/stroke_rules.h"

class TreeRecorder {
public:
    // A new tree on a grid of `cells` cells, keeping visits and lines (after the first of
    // `lineLength` values each) for a record of at most `maxBytes` (log and record), and
    // taking at most `maxTreeVisits` visits in all: past either the record is given up
    // (past the bytes, first its lines). Raises std::bad_alloc.
    void Begin(int64_t cells, bool circular, int64_t maxBytes, int64_t maxTreeVisits, int64_t lineLength);

    // Bytes a visit and a line take, in the log and in the record made of it.
    static constexpr int64_t kBytesPerVisit = 12 + 12;
    static constexpr int64_t kBytesPerLine = 3;

    // The walk starts a line, having made `drawn` draws.
    [[gnu::always_inline]] void Line(uint64_t drawn)
    {
        if (!lines_)
            return;
        const int64_t place = Place();
        if (place != nextLine_ || extra_.size() == extra_.capacity())
            return FirstLinesOrGrowth(place, drawn);
        AddLine(place, drawn, lineLength_);
    }
    // The walk lays lines of other lengths: no record of its first values.
    void NoLines() { lines_ = false; }

    [[gnu::always_inline]] void Visit(int64_t index, float value)
    {
        if (--visitsLeft_ < 0) {
            lines_ = false;   // no record: its lines are not needed either
            return;
        }
        if (!circular_) {
            uint32_t& stored = bounds_[index];
            const float bound = Bound(stored);
            if (bound == 1.0f)
                return;
            if (!Room())
                return;
            stored = Stored(bound < 0.0f ? 0.0f : NormalizedValue<false>(bound + value));
        } else if (!Room()) {
            return;
        }
        visits_.push_back({static_cast<uint32_t>(index), value, static_cast<uint32_t>(Place() - 1)});
    }

    // The walk lays `count` values `value` on the cells index, index + step, ..., a line
    // that stays on the grid in direction `dir` (DirectionIndex), after it has laid them.
    // Without "Circular" a line of lineLength values whose cells' bounds have all reached
    // 1.0 is marked at its first cell: met again, it is passed over in one test, where
    // its cells would be looked at one by one (most lines of a big tree come again).
    template <bool kCircular>
    [[gnu::always_inline]] void VisitLine(std::ptrdiff_t index, std::ptrdiff_t step, int dir, float value,
                                          int64_t count)
    {
        if constexpr (!kCircular) {
            // DirectionIndex 4 is no direction: the eight others take a bit each.
            const uint8_t mark = static_cast<uint8_t>(1u << (dir - (dir > 4)));
            if (count == lineLength_ && (doneLines_[index] & mark) != 0 && visitsLeft_ >= count) {
                visitsLeft_ -= count;
                return;
            }
            if (count == lineLength_ && visitsLeft_ >= count && Roomy(count)) {
                const int64_t place = Place();
                visitsLeft_ -= count;
                if (TakeDownLine(index, step, value, count, place))
                    doneLines_[index] |= mark;
                return;
            }
        }
        for (int64_t i = 0; i < count; ++i, index += step)
            Visit(index, value);
    }

    // Whether every visit that matters was taken down.
    bool Whole() const { return visitsLeft_ >= 0; }
    // The visits taken down, in rounds (each cell's in their order), into `record`.
    // Raises std::bad_alloc.
    void Finish(TreeRecord& record);
    // Hands its log back to the system, for room the records need.
    void Release();
    // The bytes the recorder holds between trees, and those of them kept per cell.
    uint64_t Bytes() const;
    uint64_t CellBytes() const
    {
        return static_cast<uint64_t>(boundCells_ + countCells_) * sizeof(uint32_t)
               + static_cast<uint64_t>(boundCells_) * sizeof(uint8_t);
    }

private:
    struct Logged {
        uint32_t index;
        float value;
        uint32_t place;   // among all the values laid
    };

    // Values laid so far.
    int64_t Place() const { return maxTreeVisits_ - visitsLeft_; }
    // A line after one of `previous` values. The room of extra_ is made beforehand
    // (FirstLinesOrGrowth): nothing here allocates but a large count of draws.
    [[gnu::always_inline]] void AddLine(int64_t place, uint64_t drawn, int64_t previous)
    {
        const uint64_t extra = drawn - lastDrawn_ - static_cast<uint64_t>(previous);
        lastDrawn_ = drawn;
        nextLine_ = place + lineLength_;
        if (extra >= LineDraws::kLarge)
            AddLarge(extra);
        else
            extra_.push_back(static_cast<uint8_t>(extra));
    }
    [[gnu::noinline, gnu::cold]] void FirstLinesOrGrowth(int64_t place, uint64_t drawn);
    [[gnu::noinline, gnu::cold]] void AddLarge(uint64_t extra);
    // The sums of extra_ every LineDraws::kSumEvery lines. Raises std::bad_alloc.
    std::vector<uint64_t> SumsOfLines() const;

    // Per-cell arrays that start as zero bits from calloc: the pages of cells no tree
    // visits are never touched (fresh memory comes zeroed), where filling them took a
    // page fault for each page of the grid.
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    template <typename T>
    using CellArray = std::unique_ptr<T[], Free>;
    template <typename T>
    static CellArray<T> ZeroedCells(int64_t cells);

    // A bound is kept as its bits less those of an unvisited cell's -1.0, so that zero
    // bits are an unvisited cell.
    static constexpr uint32_t kUnvisitedBits = BitCast<uint32_t>(-1.0f);
    static float Bound(uint32_t stored) { return BitCast<float>(stored ^ kUnvisitedBits); }
    static uint32_t Stored(float bound) { return BitCast<uint32_t>(bound) ^ kUnvisitedBits; }

    // The visits of a line of `count` cells, the log's room for them made beforehand;
    // whether the line's cells' bounds have all reached 1.0.
    [[gnu::always_inline]] bool TakeDownLine(std::ptrdiff_t index, std::ptrdiff_t step, float value, int64_t count,
                                             int64_t place)
    {
        uint32_t* const bounds = bounds_.get();
        bool done = true;
        for (int64_t i = 0; i < count; ++i, index += step) {
            const float bound = Bound(bounds[index]);
            if (bound == 1.0f)
                continue;
            const float raised = bound < 0.0f ? 0.0f : NormalizedValue<false>(bound + value);
            bounds[index] = Stored(raised);
            done = done && raised == 1.0f;
            visits_.push_back({static_cast<uint32_t>(index), value, static_cast<uint32_t>(place + i)});
        }
        return done;
    }
    // Whether the log has room for `count` more visits.
    bool Roomy(int64_t count) const { return static_cast<int64_t>(visits_.capacity() - visits_.size()) >= count; }

    bool Room()
    {
        if (visits_.size() < visits_.capacity())
            return true;
        return MakeRoom();
    }
    [[gnu::noinline, gnu::cold]] bool MakeRoom();
    // Marks the cells the last tree visited as unvisited again.
    void Forget();

    CellArray<uint32_t> bounds_;   // per cell (Stored): below 0 when unvisited, else the lower bound
    std::vector<Logged> visits_;
    // Per cell without "Circular", a bit per direction: the line of lineLength_ cells from
    // it in that direction has all its bounds at 1.0.
    CellArray<uint8_t> doneLines_;
    CellArray<uint32_t> counts_;   // per cell, 0 but while Finish runs
    int64_t boundCells_ = 0;       // the cells bounds_ holds
    int64_t countCells_ = 0;       // the cells counts_ holds
    int64_t cells_ = 0;
    int64_t maxBytes_ = 0;
    bool circular_ = false;
    int64_t visitsLeft_ = 0;   // below 0 once the record is given up
    int64_t maxTreeVisits_ = 0;

    // The lines: the draws between them (see LineDraws).
    bool lines_ = false;       // the lines are taken down
    int64_t lineLength_ = 1;
    int64_t lineCount_ = 0;    // lines started
    int64_t firstLine_ = 0;
    int64_t nextLine_ = 0;     // where the next line starts
    uint64_t lastDrawn_ = 0;   // the draws before it
    std::vector<uint8_t> extra_;
    std::vector<std::pair<uint64_t, uint64_t>> large_;
};
