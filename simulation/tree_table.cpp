#include "simulation/tree_table.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/bit_cast.h"
#include "simulation/worm.h"
#include "tree_recorder.h"

TreeParams TreeParamsOf(const cWorm& worm, bool boundaries, bool circular)
{
    return {worm.width(),
            worm.height(),
            worm.maxLength,
            worm.startRow,
            worm.startCol,
            BitCast<uint32_t>(worm.rcRange),
            BitCast<uint32_t>(worm.startValue),
            boundaries,
            circular};
}

namespace {
// What the allocator and the map take beside a record's own arrays.
constexpr uint64_t kRecordOverhead = 128;
} // namespace

uint64_t LineDraws::Before(int64_t place) const
{
    const int64_t lines = static_cast<int64_t>(extra.size()) + 1;
    const int64_t line = std::min(place < firstLine ? 0 : 1 + (place - firstLine) / lineLength, lines - 1);
    // The extra draws of extra[0 .. line - 1], from the last sum kept before them.
    const std::size_t end = static_cast<std::size_t>(line);
    if (end == 0)
        return static_cast<uint64_t>(place);
    const std::size_t from = (end - 1) / kSumEvery * kSumEvery;
    uint64_t sum = sums[from / kSumEvery];
    for (std::size_t i = from; i < end; ++i) {
        if (extra[i] != kLarge) {
            sum += extra[i];
            continue;
        }
        const auto found = std::lower_bound(large.begin(), large.end(), std::pair<uint64_t, uint64_t>{i, 0});
        sum += found->second;
    }
    return static_cast<uint64_t>(place) + sum;
}

uint64_t LineDraws::Bytes() const
{
    return extra.capacity() + sums.capacity() * sizeof(uint64_t) + large.capacity() * sizeof(large[0]);
}

RandomJump TreeRecord::DrawsUnder(int64_t treeLimit) const
{
    // The direction's two draws come before the walk's.
    return treeLimit < laid ? RandomJump::Steps(2 + lineDraws.Before(treeLimit)) : draws;
}

uint64_t TreeRecord::Bytes() const
{
    return sizeof(TreeRecord) + kRecordOverhead + visits.capacity() * sizeof(Visit)
           + (places.capacity() + roundStarts.capacity()) * sizeof(uint32_t) + lineDraws.Bytes();
}

TreeTable::TreeTable() = default;
TreeTable::~TreeTable() = default;
TreeTable::TreeTable(TreeTable&&) noexcept = default;
TreeTable& TreeTable::operator=(TreeTable&&) noexcept = default;

void TreeTable::SetRoom(uint64_t bytes)
{
    room_ = bytes;
    Clear();
    recorder_.reset();
}

uint64_t TreeTable::Bytes() const
{
    return recordBytes_ + (recorder_ ? recorder_->Bytes() : 0);
}

uint64_t TreeTable::Room() const
{
    // Records take at most three quarters of the room, so the recorder always has some
    // for a tree worth keeping; its log, once a record is made of it, goes where the two
    // together would take more than the room.
    const uint64_t cells = recorder_ ? recorder_->CellBytes() : 0;
    const uint64_t forRecords = std::min(room_ / 4 * 3, cells < room_ ? room_ - cells : 0);
    return recordBytes_ < forRecords ? forRecords - recordBytes_ : 0;
}

void TreeTable::Clear()
{
    records_.clear();
    recordBytes_ = 0;
    replayBytes_ = 0;
    replayLaid_ = 0;
}

const TreeRecord* TreeTable::Peek(const TreeParams& params, uint32_t state, int64_t limit) const
{
    if (!(params == params_))
        return nullptr;
    const auto found = records_.find(Key(state));
    if (found == records_.end())
        return nullptr;
    // A record with its visits first.
    const TreeRecord* serving = nullptr;
    for (const TreeRecord& record : found->second) {
        if (!record.Serves(limit))
            continue;
        if (record.replayable)
            return &record;
        if (serving == nullptr)
            serving = &record;
    }
    return serving;
}

const TreeRecord* TreeTable::Find(const TreeParams& params, uint32_t state, int64_t limit)
{
    // Clearing ends the life of records that earlier lookups returned.
    if (!(params == params_)) {
        Clear();
        params_ = params;
        return nullptr;
    }
    return Peek(params, state, limit);
}

TreeRecorder* TreeTable::StartRecording(int64_t cells, bool circular, bool firstTime, int64_t lineLength)
{
    try {
        if (!recorder_)
            recorder_ = std::make_unique<TreeRecorder>();
        // A lower bound and the lines done per cell without "Circular", and a slot per
        // cell for sorting.
        const uint64_t bounds = static_cast<uint64_t>(cells) * (circular ? 4 : 9);
        // The recorder may take all the records leave (at least the quarter kept for it).
        const uint64_t room = recordBytes_ < room_ ? room_ - recordBytes_ : 0;
        if (cells <= 0 || cells > int64_t{UINT32_MAX} || room < bounds + kRecordOverhead)
            return nullptr;
        recorder_->Begin(cells, circular, static_cast<int64_t>(room - bounds - kRecordOverhead),
                         firstTime ? kFirstTreeVisits : INT64_MAX / 2, lineLength);
        return recorder_.get();
    } catch (const std::bad_alloc&) {
        recorder_.reset();
        return nullptr;
    }
}

namespace {
TreeRecord WithoutVisits(const TreeRecord& record)
{
    TreeRecord bare;
    bare.laid = record.laid;
    bare.limit = record.limit;
    bare.draws = record.draws;
    return bare;
}
} // namespace

bool TreeTable::Evict(uint64_t needed, const TreeRecord& record, uint32_t key)
{
    // Worth it only for a tree that saves more walking per byte than the table's trees
    // do on the whole (a record without visits, of a few bytes, lets the tree be taken down
    // when met again): the ones that save least make room for it.
    const auto density = [](const TreeRecord& r) { return static_cast<double>(r.laid) / static_cast<double>(r.Bytes()); };
    const double own = density(record);
    if (replayBytes_ == 0 || own <= static_cast<double>(replayLaid_) / static_cast<double>(replayBytes_))
        return false;
    struct Candidate {
        double density;
        uint32_t key;
        const TreeRecord* record;
    };
    std::vector<Candidate> candidates;
    uint64_t available = 0;
    for (const auto& [k, records] : records_) {
        for (const TreeRecord& r : records) {
            if (k == key || !r.replayable || density(r) >= own)
                continue;
            candidates.push_back({density(r), k, &r});
            available += r.Bytes();
        }
    }
    if (available < needed)
        return false;
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.density < b.density; });
    uint64_t freed = 0;
    std::size_t taken = 0;
    while (freed < needed)
        freed += candidates[taken++].record->Bytes();
    candidates.resize(taken);
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.key != b.key ? a.key < b.key : a.record > b.record;
    });
    // Within one key, from the last record to the first, so the others stay where they are.
    for (const Candidate& c : candidates) {
        std::vector<TreeRecord>& records = records_[c.key];
        const auto at = records.begin() + (c.record - records.data());
        Forget(*at);
        records.erase(at);
        if (records.empty())
            records_.erase(c.key);
    }
    return true;
}

void TreeTable::Keep(const TreeRecord& record)
{
    recordBytes_ += record.Bytes();
    if (record.replayable) {
        replayBytes_ += record.Bytes();
        replayLaid_ += static_cast<uint64_t>(record.laid);
    }
}

void TreeTable::Forget(const TreeRecord& record)
{
    recordBytes_ -= record.Bytes();
    if (record.replayable) {
        replayBytes_ -= record.Bytes();
        replayLaid_ -= static_cast<uint64_t>(record.laid);
    }
}

void TreeTable::Add(uint32_t state, int64_t limit, int64_t laid, uint64_t draws, TreeRecorder* recorder)
{
    if (laid >= kSmallestKeptTree)
        Keep(state, limit, laid, draws, recorder);
    // The recorder's log may have grown into room the records need: it goes first.
    if (recorder_ && Bytes() > room_)
        recorder_->Release();
}

void TreeTable::Keep(uint32_t state, int64_t limit, int64_t laid, uint64_t draws, TreeRecorder* recorder)
{
    try {
        TreeRecord record;
        record.laid = laid;
        record.limit = limit;
        record.draws = RandomJump::Steps(draws);
        if (recorder != nullptr && recorder->Whole())
            recorder->Finish(record);
        const uint32_t key = Key(state);
        std::vector<TreeRecord>& records = records_[key];
        // The records this one stands for: the one of its own limit, and with its first
        // values kept, every one of a limit up to its own.
        const bool prefixes = record.replayable && record.prefixes;
        const auto replaced = [&](const TreeRecord& r) {
            return r.Serves(limit) || (prefixes && (laid < limit || r.limit <= limit));
        };
        uint64_t freed = 0;
        for (const TreeRecord& r : records)
            freed += replaced(r) ? r.Bytes() : 0;
        if (record.Bytes() > Room() + freed && !Evict(record.Bytes() - Room() - freed, record, key))
            record = WithoutVisits(record);
        if (record.Bytes() > Room() + freed)
            return;
        records.reserve(records.size() + 1);
        for (const TreeRecord& r : records) {
            if (replaced(r))
                Forget(r);
        }
        std::erase_if(records, replaced);
        Keep(record);
        records.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
        // A tree not kept is walked again when met.
    }
}
