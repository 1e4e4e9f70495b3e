#pragma once
// Trees met again. Every decision a stroke tree takes (its direction, every child's life)
// uses a draw mod 2, bit 16 of the random state, which depends only on the state mod 2^17;
// and the cells never steer a tree, they only receive its values. So for one dance's
// parameters and options, a tree's draws, visits and values follow from its start state
// mod 2^17 and its limit, and the trees of a dance soon come round again. The table keeps
// what each tree it has seen did: the values it laid, its draws as one jump of the random
// state and, room allowing, its visits, so that a tree met again is laid from them.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "simulation/random_source.h"

// What a tree's course depends on besides its start state.
struct TreeParams {
    int32_t width = 0;
    int32_t height = 0;
    int32_t maxLength = 0;
    int32_t startRow = 0;
    int32_t startCol = 0;
    uint32_t rcRangeBits = 0;
    uint32_t startValueBits = 0;
    bool boundaries = false;
    bool circular = false;
    friend bool operator==(const TreeParams&, const TreeParams&) = default;
};

class cWorm;

// The params of the tree `worm` grows under the options "Boundaries" and "Circular".
TreeParams TreeParamsOf(const cWorm& worm, bool boundaries, bool circular);

// The draws a walk made before each of its values, kept a byte a line. The walk lays its
// strokes in lines: the first line, then lines of |Length| values each; within a line every
// value but the last is followed by one draw. So the draws before a value are its place
// among the values plus the extra draws (branchings) before its line's start.
struct LineDraws {
    int64_t firstLine = 0;             // values in the first line
    int64_t lineLength = 1;            // values in every later line
    // Per line after the first: the draws between the previous line's start and its own,
    // beyond one per value of the previous line; kLarge where `large` holds them.
    std::vector<uint8_t> extra;
    std::vector<uint64_t> sums;        // the sum of extra[0 .. 64 k - 1] at k
    std::vector<std::pair<uint64_t, uint64_t>> large;   // (line index in extra, draws)
    static constexpr uint8_t kLarge = 255;
    static constexpr std::size_t kSumEvery = 64;

    // The walk's draws before the value at `place` (0 for the tree's first value).
    uint64_t Before(int64_t place) const;
    uint64_t Bytes() const;
};

// One tree: grown whole (laid below its limit), or cut at its limit.
struct TreeRecord {
    int64_t laid = 0;
    int64_t limit = 0;          // the limit it grew under
    RandomJump draws;           // every draw of the tree, its direction's two included
    bool replayable = false;    // the visits below are the tree's
    // The visits below keep their places and the walk's draws between its lines: a shorter
    // limit cuts the tree where the walk under it ends, so the record lays its first values.
    bool prefixes = false;
    // The values laid (without "Circular", only those that can still change their cell),
    // in rounds: every cell's first value, then every second value, and so on, so each
    // cell's values keep their order while the cells of one round follow one another freely.
    struct Visit {
        uint32_t cell;
        float value;
    };
    std::vector<Visit> visits;
    // With `prefixes`: each visit's place among all the values the walk laid (within a
    // round in rising order), where each round starts in `visits` (and its end), and the
    // walk's draws.
    std::vector<uint32_t> places;
    std::vector<uint32_t> roundStarts;
    LineDraws lineDraws;

    // Whether a tree of this start grown under `limit` is this one, or its first values.
    bool Serves(int64_t treeLimit) const
    {
        if (laid < limit ? treeLimit >= laid : treeLimit == limit)
            return true;
        return prefixes && treeLimit >= 0 && treeLimit < laid;
    }
    // For a record that Serves(treeLimit): the values the tree lays under it and its draws.
    int64_t LaidUnder(int64_t treeLimit) const { return treeLimit < laid ? treeLimit : laid; }
    RandomJump DrawsUnder(int64_t treeLimit) const;
    uint64_t Bytes() const;
};

class TreeRecorder;

class TreeTable {
public:
    // The most the table holds (records and the recorder's scratch) by default.
    static constexpr uint64_t kDefaultRoom = uint64_t{64} << 20;

    TreeTable();
    ~TreeTable();
    TreeTable(TreeTable&&) noexcept;
    TreeTable& operator=(TreeTable&&) noexcept;

    // The most bytes the table may hold; an empty table follows.
    void SetRoom(uint64_t bytes);
    uint64_t Bytes() const;

    // The record of the tree starting at `state` under `limit`, or null. Other params than
    // the table's empty it first.
    const TreeRecord* Find(const TreeParams& params, uint32_t state, int64_t limit);
    // The same, leaving the table as it is: null for other params.
    const TreeRecord* Peek(const TreeParams& params, uint32_t state, int64_t limit) const;
    // Whether the table holds a tree of this start under some limit (its params found).
    bool Knows(uint32_t state) const
    {
        const auto found = records_.find(Key(state));
        return found != records_.end() && !found->second.empty();
    }
    // Whether the table holds no tree at all.
    bool Empty() const { return records_.empty(); }

    // Trees met the first time are taken down only up to this many visits: a larger one
    // (a tree cut by the growth bound, mostly) is seldom met again, and is taken down when
    // it is.
    static constexpr int64_t kFirstTreeVisits = int64_t{1} << 21;

    // A tree of fewer values is walked about as fast as it is laid from a record, and is
    // not kept: keeping it would cost more than it saves.
    static constexpr int64_t kSmallestKeptTree = 16;

    // A recorder for the next tree of a grid of `cells` cells and lines of `lineLength`
    // values (|Length|), met the first time (no start of it known) or again without its
    // visits for its limit; or null when there is no room for one.
    TreeRecorder* StartRecording(int64_t cells, bool circular, bool firstTime, int64_t lineLength);
    // The tree that started at `state` under `limit`: its values laid and draws, and its
    // visits when `recorder` took them all down. Replaces the table's records it serves for
    // (a record of its first values serves for them all). Keeps nothing of a tree below
    // kSmallestKeptTree values.
    void Add(uint32_t state, int64_t limit, int64_t laid, uint64_t draws, TreeRecorder* recorder);

private:
    static uint32_t Key(uint32_t state) { return state & ((1u << 17) - 1u); }
    void Clear();
    uint64_t Room() const;
    void Keep(uint32_t state, int64_t limit, int64_t laid, uint64_t draws, TreeRecorder* recorder);
    // Takes out records that save less walking per byte than `record`, of other starts
    // than `key`, to free `needed` bytes; false, taking none, where that cannot be done.
    bool Evict(uint64_t needed, const TreeRecord& record, uint32_t key);
    // The counts of a record taken in or out.
    void Keep(const TreeRecord& record);
    void Forget(const TreeRecord& record);

    TreeParams params_;
    std::unordered_map<uint32_t, std::vector<TreeRecord>> records_;
    std::unique_ptr<TreeRecorder> recorder_;
    uint64_t room_ = kDefaultRoom;
    uint64_t recordBytes_ = 0;
    uint64_t replayBytes_ = 0;   // of the records with visits
    uint64_t replayLaid_ = 0;    // their values
};
