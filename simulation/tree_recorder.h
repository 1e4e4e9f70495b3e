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
#include <vector>

#include "platform/bit_cast.h"
#include "simulation/tree_table.h"
#include "simulation/stroke_rules.h"

class TreeRecorder {
public:
    // A new tree on a grid of `cells` cells, keeping at most `maxVisits` visits and taking
    // at most `maxTreeVisits` visits in all: past either the record is given up. Raises
    // std::bad_alloc.
    void Begin(int64_t cells, bool circular, int64_t maxVisits, int64_t maxTreeVisits);

    void Visit(int64_t index, float value)
    {
        if (--visitsLeft_ < 0)
            return;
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
        visits_.push_back({static_cast<uint32_t>(index), value});
    }

    // Whether every visit that matters was taken down.
    bool Whole() const { return visitsLeft_ >= 0; }
    // The visits taken down, in rounds (each cell's in their order), into `record`.
    // Raises std::bad_alloc.
    void Finish(TreeRecord& record);
    // The bytes the recorder holds between trees.
    uint64_t Bytes() const;

private:
    struct Logged {
        uint32_t index;
        float value;
    };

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
    CellArray<uint32_t> counts_;   // per cell, 0 but while Finish runs
    int64_t boundCells_ = 0;       // the cells bounds_ holds
    int64_t countCells_ = 0;       // the cells counts_ holds
    int64_t cells_ = 0;
    int64_t maxVisits_ = 0;
    bool circular_ = false;
    int64_t visitsLeft_ = 0;   // below 0 once the record is given up
};
