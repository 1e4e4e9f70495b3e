// Trees met again are laid from the dance's tree table: every cell and draw must be the
// walk's, for trees grown whole and trees cut by the growth bound, under every option,
// whatever the cells held before, and when the table has no room for a tree.

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "deep_stack.h"
#include "fakes.h"
#include "platform/row_pool.h"
#include "platform/worker_threads.h"
#include "reference_model.h"
#include "simulation/dance_setup.h"
#include "simulation/growth_budget.h"

namespace {

struct Case {
    const char* name;
    const char* nWorms;
    const char* side;
    const char* maxLength;
    const char* rcRange;
    bool circular;
    bool boundaries;
    int64_t budget;           // 0: the generation's own
    const char* fade;         // between generations
};

const Case kCases[] = {
    {"big trees", "4", "5", "5", "0.92", false, false, 0, "1.5"},
    {"default trees", "3", "5", "5", "0.75", false, false, 0, "1.5"},
    {"cells above 1 and below 0", "3", "9", "3", "0.85", false, false, 0, "-0.5"},
    {"boundaries", "3", "7", "4", "0.9", false, true, 0, "1.5"},
    {"circular", "3", "7", "5", "0.9", true, false, 0, "-1.5"},
    {"circular, boundaries", "2", "9", "2", "0.8", true, true, 0, "2"},
    {"endless, cut by the bound", "3", "9", "5", "1", false, false, 30000, "1.5"},
    {"endless circular, cut", "2", "9", "5", "-0.5", true, false, 20000, "1.1"},
    {"big trees cut by the bound", "4", "5", "5", "0.92", false, false, 300000, "1.5"},
    {"length 1", "2", "11", "1", "0.8", false, false, 0, "1.5"},
    {"length below 0", "2", "11", "-3", "0.85", false, false, 0, "1.5"},
};

void ExpectSameCells(const cWormDance& a, const cWormDance& b, const std::string& at)
{
    for (int32_t k = 0; k < a.nWorms; ++k) {
        for (int64_t i = 0; i < a.worms[k].CellCount(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(a.worms[k].cells[i]), std::bit_cast<uint32_t>(b.worms[k].cells[i]))
                << at << ": worm " << k << " cell " << i;
    }
}

class TreeTableTest : public FreshStart {
protected:
    // The dance grown through its table beside one grown by the plain recursive model,
    // generation after generation with fading between: returns how many of the table
    // dance's trees were laid from records.
    int RunBesidePlain(const Case& c, int generations, uint64_t room = TreeTable::kDefaultRoom, bool toggle = false)
    {
        options.circular = c.circular;
        options.boundaries = c.boundaries;
        options.fadeFactor = c.fade;
        CountingSurface tableSurface, plainSurface;
        const DanceFields fields{c.nWorms, c.side, c.maxLength, c.rcRange};
        const uint32_t start = random.State();
        auto table = BuildDance(fields, tableSurface);
        random = RandomSource::AtState(start);
        auto plain = BuildDance(fields, plainSurface);
        if (room != TreeTable::kDefaultRoom)
            table->treeTable.SetRoom(room);
        const int64_t budget = c.budget > 0 ? c.budget : GenerationBudget(table->worms[0].maxLength);
        int replayed = 0;
        std::vector<uint32_t> starts;
        for (int g = 0; g < generations; ++g) {
            const std::string at = std::string(c.name) + ", generation " + std::to_string(g);
            if (g > 0) {
                Fade(*table);
                Fade(*plain);
            }
            if (toggle && g % 3 == 2)
                options.boundaries = !options.boundaries;
            if (toggle && g % 4 == 3)
                options.circular = !options.circular;
            // Every third generation starts where one before did, so its trees come round
            // again, onto cells that hold other values by now.
            if (g % 3 == 2)
                random = RandomSource::AtState(starts[static_cast<std::size_t>(g - 2)]);
            starts.push_back(random.State());
            const uint32_t before = random.State();
            replayed += ReplaysAhead(*table, budget, before);
            ExpectSameGenerationAsPlain(*table, *plain, before, budget, at);
            if (HasFatalFailure())
                return replayed;
            EXPECT_LE(table->treeTable.Bytes(), room) << at;
        }
        return replayed;
    }

    // A generation from the random state `start`, grown through the table and by the plain
    // model: the same draws and the same cells.
    void ExpectSameGenerationAsPlain(cWormDance& table, cWormDance& plain, uint32_t start, int64_t budget,
                                     const std::string& at)
    {
        random = RandomSource::AtState(start);
        table.NextGeneration(Pass(), budget);
        const uint32_t after = random.State();
        random = RandomSource::AtState(start);
        OnDeepStack([&] { reference::Generation({random, options}, plain, budget); });
        EXPECT_EQ(random.State(), after) << at;
        ExpectSameCells(table, plain, at);
    }

    // How many trees of the coming generation the table holds with their visits, found by
    // growing the generation on a copy of the parameters with the plain model.
    int ReplaysAhead(cWormDance& dance, int64_t budget, uint32_t state)
    {
        int found = 0;
        GrowthBudget trees(dance.nWorms, budget);
        cWorm probe;
        probe.cells.Allocate(dance.worms[0].height(), dance.worms[0].width());
        probe.maxLength = dance.worms[0].maxLength;
        probe.rcRange = dance.worms[0].rcRange;
        probe.startRow = dance.worms[0].startRow;
        probe.startCol = dance.worms[0].startCol;
        probe.startValue = dance.worms[0].startValue;
        const uint32_t saved = random.State();
        random = RandomSource::AtState(state);
        for (int32_t k = 0; k < dance.nWorms; ++k) {
            const int64_t limit = trees.NextTreeLimit();
            const TreeParams params = TreeParamsOf(probe, options.boundaries, options.circular);
            const TreeRecord* record = dance.treeTable.Peek(params, random.State(), limit);
            found += record != nullptr && record->replayable;
            int64_t laid = 0;
            OnDeepStack([&] { laid = reference::Grow({random, options}, probe, limit); });
            trees.Spend(laid);
        }
        random = RandomSource::AtState(saved);
        return found;
    }
};

TEST_F(TreeTableTest, TreesMetAgainAreLaidAsTheirWalks)
{
    for (const Case& c : kCases) {
        const int replayed = RunBesidePlain(c, 12);
        if (HasFatalFailure())
            return;
        EXPECT_GT(replayed, 0) << c.name << ": no tree came round again";
    }
}

// One start under limits that cut it or not: a tree cut at one limit is not the tree of
// another, and a whole tree is cut where a smaller limit says.
TEST_F(TreeTableTest, OneStartUnderOtherLimits)
{
    CountingSurface tableSurface, plainSurface;
    const DanceFields fields{"1", "5", "5", "0.92"};
    const uint32_t built = random.State();
    auto table = BuildDance(fields, tableSurface);
    random = RandomSource::AtState(built);
    auto plain = BuildDance(fields, plainSurface);
    const uint32_t start = random.State();
    for (int64_t budget : {5000, 3000000, 5000, 300, 3000000, 3000000, 4999, 5000}) {
        const std::string at = "budget " + std::to_string(budget);
        Fade(*table);
        Fade(*plain);
        ExpectSameGenerationAsPlain(*table, *plain, start, budget, at);
        if (HasFatalFailure())
            return;
    }
}

// A record keeps the order of its visits: a tree met again under a smaller limit, grown
// whole or cut before, is laid from it, cut where the walk under that limit ends.
TEST_F(TreeTableTest, ShorterLimitsAreLaidFromTheRecord)
{
    struct Start {
        const char* side;
        const char* rcRange;
        int64_t budget;
    };
    for (const Start& c : {Start{"5", "0.92", 3000000}, Start{"9", "1", 30000}}) {
        CountingSurface tableSurface, plainSurface;
        const DanceFields fields{"1", c.side, "5", c.rcRange};
        const uint32_t built = random.State();
        auto table = BuildDance(fields, tableSurface);
        random = RandomSource::AtState(built);
        auto plain = BuildDance(fields, plainSurface);
        const uint32_t start = random.State();
        const TreeParams params = TreeParamsOf(table->worms[0], options.boundaries, options.circular);
        std::vector<int64_t> budgets{c.budget};
        for (int time = 0; time < 8; ++time) {
            const int64_t budget = budgets.back();
            const std::string at = std::string(c.rcRange) + ", budget " + std::to_string(budget);
            if (time > 0) {
                const TreeRecord* record = table->treeTable.Peek(params, start, budget);
                ASSERT_TRUE(record != nullptr && record->replayable) << at;
            }
            Fade(*table);
            Fade(*plain);
            ExpectSameGenerationAsPlain(*table, *plain, start, budget, at);
            if (HasFatalFailure())
                return;
            // Then limits that cut the tree: one value short of it, inside its lines and at
            // their ends, down to none.
            const TreeRecord* record = table->treeTable.Peek(params, start, c.budget);
            ASSERT_NE(record, nullptr) << at;
            const int64_t laid = record->laid;
            const int64_t next[] = {laid - 1, laid / 2, laid / 2 - 1, 1000, 17, 5, 1, 0};
            budgets.push_back(next[time]);
        }
    }
}

// The draws before a value: its place plus the extra draws of the lines before its own,
// a count too large for a byte taken from the side table, and the sums kept every 64 lines.
TEST(LineDrawsTest, DrawsBeforeAPlace)
{
    LineDraws lines;
    lines.firstLine = 3;
    lines.lineLength = 5;
    lines.extra.assign(130, 1);
    lines.extra[1] = LineDraws::kLarge;
    lines.large = {{1, 300}};
    lines.sums = {0, 1 + 300 + 62, 1 + 300 + 126};
    // Line 0 holds places 0 .. 2, line k > 0 places 3 + 5 (k - 1) on; the last line goes on.
    const struct {
        int64_t place;
        uint64_t draws;
    } cases[] = {{0, 0}, {2, 2}, {3, 4}, {7, 8}, {8, 8 + 301}, {13, 13 + 302}, {3 + 64 * 5, 3 + 64 * 5 + 364},
                 {3 + 65 * 5 + 4, 3 + 65 * 5 + 4 + 365}, {3 + 130 * 5 + 2, 3 + 130 * 5 + 2 + 429}};
    for (const auto& c : cases)
        EXPECT_EQ(lines.Before(c.place), c.draws) << "place " << c.place;
}

// Trees the table holds are laid side by side, each on its own grid: on any number of
// threads, split as finely as the trees allow, the cells and draws of index order.
TEST_F(TreeTableTest, TreesSideBySideAsInIndexOrder)
{
    for (int threads : {1, 2, 4}) {
        UseThreads(threads, 1);
        for (const Case& c : {kCases[4], kCases[6], kCases[8]}) {
            Case many = c;
            many.nWorms = "6";
            EXPECT_GT(RunBesidePlain(many, 6), 0) << c.name;
            if (HasFatalFailure())
                break;
        }
    }
}

// A tree larger than the table takes down the first time is taken down when met again,
// and laid from its record from then on; every time with the walk's cells and draws (a
// tree grown with a table that keeps nothing, the recursive model's stack being too
// shallow for such a tree).
TEST_F(TreeTableTest, ALargeTreeIsTakenDownWhenMetAgain)
{
    CountingSurface tableSurface, walkSurface;
    const DanceFields fields{"1", "9", "5", "1"};
    const uint32_t built = random.State();
    auto table = BuildDance(fields, tableSurface);
    random = RandomSource::AtState(built);
    auto walked = BuildDance(fields, walkSurface);
    const uint32_t start = random.State();
    const int64_t budget = TreeTable::kFirstTreeVisits + 1000;
    const TreeParams params = TreeParamsOf(table->worms[0], options.boundaries, options.circular);
    for (int time = 0; time < 3; ++time) {
        const std::string at = "time " + std::to_string(time);
        const TreeRecord* known = table->treeTable.Peek(params, start, budget);
        EXPECT_EQ(known != nullptr, time > 0) << at;
        EXPECT_EQ(known != nullptr && known->replayable, time > 1) << at;
        Fade(*table);
        Fade(*walked);
        random = RandomSource::AtState(start);
        table->NextGeneration(Pass(), budget);
        const uint32_t after = random.State();
        random = RandomSource::AtState(start);
        EXPECT_EQ(walked->worms[0].Grow(Pass(), nothingKept, budget), budget) << at;
        EXPECT_EQ(random.State(), after) << at;
        ExpectSameCells(*table, *walked, at);
        if (HasFatalFailure())
            return;
    }
}

// A table with no room, or room for small trees only, walks the others: the same cells.
TEST_F(TreeTableTest, TreesBeyondTheRoomAreWalked)
{
    // The same trees each time, from the same start.
    const RandomSource start = random;
    EXPECT_EQ(RunBesidePlain(kCases[0], 8, 0), 0);
    random = start;
    const int all = RunBesidePlain(kCases[0], 8);
    // Room for the recorder and some trees, not for all of them.
    random = start;
    const int replayed = RunBesidePlain(kCases[0], 8, 2000000);
    EXPECT_GT(replayed, 0);
    EXPECT_LT(replayed, all);
}

// Options changed between generations: trees grown under the old options are not laid
// under the new ones.
TEST_F(TreeTableTest, OtherOptionsGrowOtherTrees)
{
    EXPECT_GT(RunBesidePlain(kCases[3], 16, TreeTable::kDefaultRoom, true), 0);
}

} // namespace

namespace {

// The table takes only what the memory budget leaves beside the dance and its picture, and
// 64 MiB at most: what fits is what fitted without it.
TEST(TreeTableRoomTest, WhatTheBudgetLeaves)
{
    const uint64_t taken = DanceBytes(16, 5, 553, 553) + PictureBytes(553, 553);
    EXPECT_EQ(TreeTableRoom(16, 5, 553, 553, uint64_t{1} << 40), TreeTable::kDefaultRoom);
    EXPECT_EQ(TreeTableRoom(16, 5, 553, 553, taken + 1000), 1000u);
    EXPECT_EQ(TreeTableRoom(16, 5, 553, 553, taken), 0u);
    EXPECT_EQ(TreeTableRoom(16, 5, 553, 553, taken / 2), 0u);
    EXPECT_TRUE(DanceFits(16, 5, 553, 553, taken));
}

} // namespace
