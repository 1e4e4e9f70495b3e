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

// One tree: grown whole (laid below its limit), or cut at its limit.
struct TreeRecord {
    int64_t laid = 0;
    int64_t limit = 0;          // the limit it grew under
    RandomJump draws;           // every draw of the tree, its direction's two included
    bool replayable = false;    // the visits below are the tree's
    // The values laid (without "Circular", only those that can still change their cell),
    // in rounds: every cell's first value, then every second value, and so on, so each
    // cell's values keep their order while the cells of one round follow one another freely.
    struct Visit {
        uint32_t cell;
        float value;
    };
    std::vector<Visit> visits;

    // Whether a tree of this start grown under `limit` is this one.
    bool Serves(int64_t treeLimit) const { return laid < limit ? treeLimit >= laid : treeLimit == limit; }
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
    // Whether the table holds no tree at all.
    bool Empty() const { return records_.empty(); }

    // Trees met the first time are taken down only up to this many visits: a larger one
    // (a tree cut by the growth bound, mostly) is seldom met again, and is taken down when
    // it is.
    static constexpr int64_t kFirstTreeVisits = int64_t{1} << 21;

    // A tree of fewer values is walked about as fast as it is laid from a record, and is
    // not kept: keeping it would cost more than it saves.
    static constexpr int64_t kSmallestKeptTree = 16;

    // A recorder for the next tree of a grid of `cells` cells, met the first time (Find
    // missed) or again without its visits; or null when there is no room for one.
    TreeRecorder* StartRecording(int64_t cells, bool circular, bool firstTime);
    // The tree that started at `state` under `limit`: its values laid and draws, and its
    // visits when `recorder` took them all down. Replaces the table's record of it. Keeps
    // nothing of a tree below kSmallestKeptTree values.
    void Add(uint32_t state, int64_t limit, int64_t laid, uint64_t draws, TreeRecorder* recorder);

private:
    static uint32_t Key(uint32_t state) { return state & ((1u << 17) - 1u); }
    void Clear();
    uint64_t Room() const;

    TreeParams params_;
    std::unordered_map<uint32_t, std::vector<TreeRecord>> records_;
    std::unique_ptr<TreeRecorder> recorder_;
    uint64_t room_ = kDefaultRoom;
    uint64_t recordBytes_ = 0;
};
