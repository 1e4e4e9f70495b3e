#include "tree_recorder.h"

#include <algorithm>
#include <new>

namespace {
// Far enough below 0 that no tree's visits count it up to 0 again.
constexpr int64_t kGivenUp = INT64_MIN / 2;
} // namespace

template <typename T>
TreeRecorder::CellArray<T> TreeRecorder::ZeroedCells(int64_t cells)
{
    CellArray<T> array(static_cast<T*>(std::calloc(static_cast<std::size_t>(std::max<int64_t>(cells, 1)), sizeof(T))));
    if (!array)
        throw std::bad_alloc();
    return array;
}

void TreeRecorder::Begin(int64_t cells, bool circular, int64_t maxVisits, int64_t maxTreeVisits)
{
    Forget();
    if (!circular && boundCells_ != cells) {
        bounds_.reset();
        boundCells_ = 0;
        bounds_ = ZeroedCells<uint32_t>(cells);
        boundCells_ = cells;
    }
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
            bounds_[v.index] = 0;
    }
    visits_.clear();
}

void TreeRecorder::Finish(TreeRecord& record)
{
    // A visit's round is the number of visits to its cell before it; `counts_` counts them
    // per cell while this runs, and holds zeros between trees.
    if (countCells_ != cells_) {
        counts_.reset();
        countCells_ = 0;
        counts_ = ZeroedCells<uint32_t>(cells_);
        countCells_ = cells_;
    }
    std::vector<uint32_t> rounds;   // visits per round, then where each round goes
    try {
        for (const Logged& v : visits_) {
            const uint32_t round = counts_[v.index]++;
            if (round == rounds.size())
                rounds.push_back(0);
            ++rounds[round];
        }
    } catch (const std::bad_alloc&) {
        // The record is given up; the next tree's counts start from zero all the same.
        for (const Logged& v : visits_)
            counts_[v.index] = 0;
        throw;
    }
    uint32_t sum = 0;
    for (uint32_t& start : rounds) {
        const uint32_t count = start;
        start = sum;
        sum += count;
    }
    for (const Logged& v : visits_)
        counts_[v.index] = 0;
    record.visits.resize(visits_.size());
    for (const Logged& v : visits_)
        record.visits[rounds[counts_[v.index]++]++] = {v.index, v.value};
    for (const Logged& v : visits_)
        counts_[v.index] = 0;
    record.replayable = true;
}

uint64_t TreeRecorder::Bytes() const
{
    return static_cast<uint64_t>(boundCells_ + countCells_) * sizeof(uint32_t) + visits_.capacity() * sizeof(Logged);
}
