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

void TreeRecorder::Begin(int64_t cells, bool circular, int64_t maxBytes, int64_t maxTreeVisits, int64_t lineLength)
{
    Forget();
    if (!circular && boundCells_ != cells) {
        bounds_.reset();
        doneLines_.reset();
        boundCells_ = 0;
        bounds_ = ZeroedCells<uint32_t>(cells);
        doneLines_ = ZeroedCells<uint8_t>(cells);
        boundCells_ = cells;
    }
    cells_ = cells;
    circular_ = circular;
    maxBytes_ = maxBytes;
    visitsLeft_ = maxTreeVisits;
    maxTreeVisits_ = maxTreeVisits;
    lines_ = lineLength > 0;
    lineLength_ = lineLength > 0 ? lineLength : 1;
    lineCount_ = 0;
    firstLine_ = 0;
    nextLine_ = -1;   // the first lines take the cold path
    lastDrawn_ = 0;
    extra_.clear();
    large_.clear();
}

void TreeRecorder::FirstLinesOrGrowth(int64_t place, uint64_t drawn)
{
    ++lineCount_;
    if (lineCount_ == 1) {
        // The first line starts the tree, before any draw of the walk.
        lines_ = place == 0 && drawn == 0;
        nextLine_ = -1;
        return;
    }
    if (lineCount_ == 2) {
        firstLine_ = place;
        nextLine_ = place;
    }
    // Places beyond a record's, or lines beyond the room: no record of the first values.
    const int64_t lines = static_cast<int64_t>(extra_.size());
    const int64_t room = (maxBytes_ - kBytesPerVisit * static_cast<int64_t>(visits_.size())) / kBytesPerLine;
    if (place != nextLine_ || place >= int64_t{UINT32_MAX} || lines >= room) {
        lines_ = false;
        return;
    }
    if (extra_.size() == extra_.capacity()) {
        try {
            const int64_t wanted = std::min(std::max<int64_t>(4000, 2 * lines), room);
            extra_.reserve(static_cast<std::size_t>(wanted));
        } catch (const std::bad_alloc&) {
            lines_ = false;
            return;
        }
    }
    AddLine(place, drawn, lineCount_ == 2 ? place : lineLength_);
}

std::vector<uint64_t> TreeRecorder::SumsOfLines() const
{
    std::vector<uint64_t> sums;
    sums.reserve(extra_.size() / LineDraws::kSumEvery + 1);
    uint64_t sum = 0;
    auto large = large_.begin();
    for (std::size_t i = 0; i < extra_.size(); ++i) {
        if (i % LineDraws::kSumEvery == 0)
            sums.push_back(sum);
        sum += extra_[i] != LineDraws::kLarge ? extra_[i] : (large++)->second;
    }
    return sums;
}

void TreeRecorder::AddLarge(uint64_t extra)
{
    try {
        large_.push_back({extra_.size(), extra});
        extra_.push_back(LineDraws::kLarge);
    } catch (const std::bad_alloc&) {
        // The walk goes on; the record does without its lines.
        lines_ = false;
    }
}

bool TreeRecorder::MakeRoom()
{
    const int64_t size = static_cast<int64_t>(visits_.size());
    const int64_t lines = lines_ ? static_cast<int64_t>(extra_.size()) : 0;
    const int64_t wanted = std::min(std::max<int64_t>(4096, 2 * size), (maxBytes_ - kBytesPerLine * lines) / kBytesPerVisit);
    if (wanted <= size) {
        visitsLeft_ = kGivenUp;
        lines_ = false;
        return false;
    }
    try {
        visits_.reserve(static_cast<std::size_t>(wanted));
    } catch (const std::bad_alloc&) {
        visitsLeft_ = kGivenUp;
        lines_ = false;
        return false;
    }
    return true;
}

void TreeRecorder::Forget()
{
    if (!circular_) {
        // A marked line's first cell has had its first visit, which is always taken down.
        for (const Logged& v : visits_) {
            bounds_[v.index] = 0;
            doneLines_[v.index] = 0;
        }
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
    // The lines are kept where they take no more room than the visits: a tree of many
    // values on few cells (most cut trees) serves its own limit only.
    const bool prefixes = lines_ && Place() <= int64_t{UINT32_MAX} && extra_.size() <= 8 * visits_.size();
    if (prefixes) {
        record.roundStarts = rounds;
        record.roundStarts.push_back(sum);
        record.places.resize(visits_.size());
        std::vector<uint64_t> sums = SumsOfLines();
        record.lineDraws = {firstLine_, lineLength_, std::move(extra_), std::move(sums), std::move(large_)};
        record.lineDraws.extra.shrink_to_fit();
    }
    record.visits.resize(visits_.size());
    for (const Logged& v : visits_) {
        const uint32_t at = rounds[counts_[v.index]++]++;
        record.visits[at] = {v.index, v.value};
        if (prefixes)
            record.places[at] = v.place;
    }
    for (const Logged& v : visits_)
        counts_[v.index] = 0;
    record.replayable = true;
    record.prefixes = prefixes;
}

void TreeRecorder::Release()
{
    Forget();
    // Swapped with empty ones: assigning {} would keep the capacity.
    std::vector<Logged>().swap(visits_);
    std::vector<uint8_t>().swap(extra_);
    std::vector<std::pair<uint64_t, uint64_t>>().swap(large_);
}

uint64_t TreeRecorder::Bytes() const
{
    return CellBytes() + visits_.capacity() * sizeof(Logged)
           + extra_.capacity() + large_.capacity() * sizeof(large_[0]);
}
