#include "tree_recorder.h"

#include <algorithm>
#include <new>

namespace {
constexpr float kUnvisited = -1.0f;
} // namespace

void TreeRecorder::Begin(int64_t cells, bool circular, int64_t maxVisits)
{
    Forget();
    if (!circular && static_cast<int64_t>(bounds_.size()) != cells)
        bounds_.assign(static_cast<std::size_t>(cells), kUnvisited);
    circular_ = circular;
    maxVisits_ = maxVisits;
    full_ = false;
}

bool TreeRecorder::MakeRoom()
{
    const int64_t size = static_cast<int64_t>(visits_.size());
    const int64_t wanted = std::min(std::max<int64_t>(4096, 2 * size), maxVisits_);
    if (wanted <= size) {
        full_ = true;
        return false;
    }
    try {
        visits_.reserve(static_cast<std::size_t>(wanted));
    } catch (const std::bad_alloc&) {
        full_ = true;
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
    std::stable_sort(visits_.begin(), visits_.end(), [](const Logged& a, const Logged& b) { return a.index < b.index; });
    std::size_t cells = 0;
    for (std::size_t i = 0; i < visits_.size(); ++i)
        cells += i == 0 || visits_[i].index != visits_[i - 1].index;
    record.cells.reserve(cells);
    record.ends.reserve(cells);
    record.values.reserve(visits_.size());
    for (std::size_t i = 0; i < visits_.size(); ++i) {
        if (i > 0 && visits_[i].index != visits_[i - 1].index)
            record.ends.push_back(static_cast<uint32_t>(record.values.size()));
        if (i == 0 || visits_[i].index != visits_[i - 1].index)
            record.cells.push_back(visits_[i].index);
        record.values.push_back(visits_[i].value);
    }
    if (!visits_.empty())
        record.ends.push_back(static_cast<uint32_t>(record.values.size()));
    record.replayable = true;
}

uint64_t TreeRecorder::Bytes() const
{
    return bounds_.capacity() * sizeof(float) + visits_.capacity() * sizeof(Logged);
}
