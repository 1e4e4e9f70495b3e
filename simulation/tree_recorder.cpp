#include "tree_recorder.h"

#include <algorithm>
#include <new>

namespace {
constexpr float kUnvisited = -1.0f;
// Far enough below 0 that no tree's visits count it up to 0 again.
constexpr int64_t kGivenUp = INT64_MIN / 2;
} // namespace

void TreeRecorder::Begin(int64_t cells, bool circular, int64_t maxVisits, int64_t maxTreeVisits)
{
    Forget();
    if (!circular && static_cast<int64_t>(bounds_.size()) != cells)
        bounds_.assign(static_cast<std::size_t>(cells), kUnvisited);
    cells_ = cells;
    circular_ = circular;
    maxVisits_ = maxVisits;
    visitsLeft_ = maxTreeVisits;
}

bool TreeRecorder::MakeRoom()
{
    const int64_t size = static_cast<int64_t>(visits_.size());
    const int64_t wanted = std::min(std::max<int64_t>(4096, 2 * size), maxVisits_);
    if (wanted <= size) {
        visitsLeft_ = kGivenUp;
        return false;
    }
    try {
        visits_.reserve(static_cast<std::size_t>(wanted));
    } catch (const std::bad_alloc&) {
        visitsLeft_ = kGivenUp;
        return false;
    }
    return true;
}

void TreeRecorder::Forget()
{
    if (!circular_) {
        for (const Logged& v : visits_)
            bounds_[v.index] = kUnvisited;
    }
    visits_.clear();
}

void TreeRecorder::Finish(TreeRecord& record)
{
    // Visits to different cells may be laid in any order; those to one cell keep theirs.
    // The cells are taken in the order of their first visits, each cell's values gathered
    // by counting: `slots_` holds, per cell, its place among the cells while this runs.
    if (static_cast<int64_t>(slots_.size()) != cells_)
        slots_.assign(static_cast<std::size_t>(cells_), kNoSlot);
    std::vector<uint32_t>& cells = record.cells;
    std::vector<uint32_t>& ends = record.ends;
    for (const Logged& v : visits_) {
        uint32_t& slot = slots_[v.index];
        if (slot == kNoSlot) {
            slot = static_cast<uint32_t>(cells.size());
            cells.push_back(v.index);
            ends.push_back(0);
        }
        ++ends[slot];
    }
    uint32_t sum = 0;
    for (uint32_t& end : ends) {
        sum += end;
        end = sum;
    }
    record.values.resize(visits_.size());
    // Filled from the back, so each cell's values keep their order.
    std::vector<uint32_t> fill(ends);
    for (std::size_t i = visits_.size(); i-- > 0;) {
        const Logged& v = visits_[i];
        record.values[--fill[slots_[v.index]]] = v.value;
    }
    for (const uint32_t cell : cells)
        slots_[cell] = kNoSlot;
    record.replayable = true;
}

uint64_t TreeRecorder::Bytes() const
{
    return bounds_.capacity() * sizeof(float) + slots_.capacity() * sizeof(uint32_t) + visits_.capacity() * sizeof(Logged);
}
