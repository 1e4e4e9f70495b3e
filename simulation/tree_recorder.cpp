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
    // A visit's round is the number of visits to its cell before it; `counts_` counts them
    // per cell while this runs, and holds zeros between trees.
    if (static_cast<int64_t>(counts_.size()) != cells_)
        counts_.assign(static_cast<std::size_t>(cells_), 0);
    std::vector<uint32_t> rounds;   // visits per round, then where each round goes
    for (const Logged& v : visits_) {
        const uint32_t round = counts_[v.index]++;
        if (round == rounds.size())
            rounds.push_back(0);
        ++rounds[round];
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
    return bounds_.capacity() * sizeof(float) + counts_.capacity() * sizeof(uint32_t) + visits_.capacity() * sizeof(Logged);
}
