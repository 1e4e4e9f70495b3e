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
// Bytes a logged visit may take: its entry in the log and in the record made of it.
constexpr uint64_t kBytesPerLoggedVisit = 8 + 8;
} // namespace

uint64_t TreeRecord::Bytes() const
{
    return sizeof(TreeRecord) + kRecordOverhead + visits.capacity() * sizeof(Visit);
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
    const uint64_t used = Bytes();
    return used < room_ ? room_ - used : 0;
}

void TreeTable::Clear()
{
    records_.clear();
    recordBytes_ = 0;
}

const TreeRecord* TreeTable::Peek(const TreeParams& params, uint32_t state, int64_t limit) const
{
    if (!(params == params_))
        return nullptr;
    const auto found = records_.find(Key(state));
    if (found == records_.end())
        return nullptr;
    for (const TreeRecord& record : found->second) {
        if (record.Serves(limit))
            return &record;
    }
    return nullptr;
}

const TreeRecord* TreeTable::Find(const TreeParams& params, uint32_t state, int64_t limit)
{
    if (!(params == params_)) {
        Clear();
        params_ = params;
        return nullptr;
    }
    return Peek(params, state, limit);
}

TreeRecorder* TreeTable::StartRecording(int64_t cells, bool circular, bool firstTime)
{
    try {
        if (!recorder_)
            recorder_ = std::make_unique<TreeRecorder>();
        // A lower bound per cell without "Circular", and a slot per cell for sorting.
        const uint64_t bounds = static_cast<uint64_t>(cells) * (circular ? 4 : 8);
        const uint64_t room = Room() + recorder_->Bytes();
        if (cells <= 0 || cells > int64_t{UINT32_MAX} || room < bounds + kRecordOverhead)
            return nullptr;
        recorder_->Begin(cells, circular, static_cast<int64_t>((room - bounds - kRecordOverhead) / kBytesPerLoggedVisit),
                         firstTime ? kFirstTreeVisits : INT64_MAX / 2);
        return recorder_.get();
    } catch (const std::bad_alloc&) {
        recorder_.reset();
        return nullptr;
    }
}

void TreeTable::Add(uint32_t state, int64_t limit, int64_t laid, uint64_t draws, TreeRecorder* recorder)
{
    if (laid < kSmallestKeptTree)
        return;
    try {
        TreeRecord record;
        record.laid = laid;
        record.limit = limit;
        record.draws = RandomJump::Steps(draws);
        if (recorder != nullptr && recorder->Whole()) {
            recorder->Finish(record);
            if (record.Bytes() > Room()) {
                record.replayable = false;
                record.visits = {};
            }
        }
        std::vector<TreeRecord>& records = records_[Key(state)];
        const auto known = std::find_if(records.begin(), records.end(), [&](const TreeRecord& r) { return r.Serves(limit); });
        const uint64_t bytes = record.Bytes();
        const uint64_t freed = known != records.end() ? known->Bytes() : 0;
        if (bytes > Room() + freed)
            return;
        if (known != records.end())
            *known = std::move(record);
        else
            records.push_back(std::move(record));
        recordBytes_ += bytes;
        recordBytes_ -= freed;
    } catch (const std::bad_alloc&) {
        // A tree not kept is walked again when met.
    }
}
