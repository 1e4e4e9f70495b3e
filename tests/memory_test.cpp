// The memory budget: the limits read from the system's files, what a dance really costs,
// and refusals under a real address-space limit.

#include <gtest/gtest.h>

#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "address_space_limit.h"
#include "fakes.h"
#include "pass_inputs.h"
#include "picture/dance_session.h"
#include "platform/errors.h"
#include "platform/memory_limits.h"
#include "platform/thread_memory.h"
#include "platform/worker_threads.h"
#include "simulation/dance_setup.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kGiB = uint64_t{1} << 30;

std::string Bytes(uint64_t n) { return std::to_string(n) + "\n"; }

using Files = std::vector<std::pair<std::string, std::string>>;

// A tree of files standing for "/", removed at the end of the test.
class FakeRoot {
public:
    explicit FakeRoot(const Files& files)
    {
        std::string pattern = (fs::temp_directory_path() / "wd-memory-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        root_ = pattern;
        for (const auto& [name, text] : files) {
            const fs::path file = root_ / name;
            fs::create_directories(file.parent_path());
            std::ofstream(file) << text;
        }
    }
    ~FakeRoot() { fs::remove_all(root_); }
    FakeRoot(const FakeRoot&) = delete;
    FakeRoot& operator=(const FakeRoot&) = delete;

    const fs::path& Path() const { return root_; }

private:
    fs::path root_;
};

const std::string kV2Mount = "30 23 0:26 / /sys/fs/cgroup rw,nosuid,relatime shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
const std::string kV1Mounts = "32 23 0:29 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
                              "35 32 0:32 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n"
                              "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime master:9 - cgroup cgroup rw,memory\n"
                              "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
const std::string kV1Unlimited = "9223372036854771712\n";

} // namespace

TEST(MemoryLimits, CgroupRoomIsTheTightestLimitLessWhatItHolds)
{
    const struct {
        const char* name;
        Files files;
        std::optional<uint64_t> room;
    } cases[] = {
        {"v2: an enclosing cgroup's limit, less its usage less the file cache it may reclaim",
         {{"proc/self/cgroup", "0::/user.slice/app.scope\n"},
          {"proc/self/mountinfo", kV2Mount},
          {"sys/fs/cgroup/user.slice/app.scope/memory.max", "max\n"},
          {"sys/fs/cgroup/user.slice/app.scope/memory.current", Bytes(50 * kMiB)},
          {"sys/fs/cgroup/user.slice/memory.max", Bytes(kGiB)},
          {"sys/fs/cgroup/user.slice/memory.current", Bytes(300 * kMiB)},
          {"sys/fs/cgroup/user.slice/memory.stat", "anon 1000\ninactive_file " + Bytes(100 * kMiB) + "active_file 7\n"}},
         kGiB - 200 * kMiB},
        {"v2: the tightest level wins",
         {{"proc/self/cgroup", "0::/a/b\n"},
          {"proc/self/mountinfo", kV2Mount},
          {"sys/fs/cgroup/a/b/memory.max", Bytes(512 * kMiB)},
          {"sys/fs/cgroup/a/b/memory.current", Bytes(400 * kMiB)},
          {"sys/fs/cgroup/a/memory.max", Bytes(kGiB)},
          {"sys/fs/cgroup/a/memory.current", Bytes(450 * kMiB)}},
         112 * kMiB},
        {"v2: memory.high below memory.max is the limit",
         {{"proc/self/cgroup", "0::/a\n"},
          {"proc/self/mountinfo", kV2Mount},
          {"sys/fs/cgroup/a/memory.max", Bytes(kGiB)},
          {"sys/fs/cgroup/a/memory.high", Bytes(600 * kMiB)},
          {"sys/fs/cgroup/a/memory.current", Bytes(100 * kMiB)}},
         500 * kMiB},
        {"v2: \"max\" at every level is no limit",
         {{"proc/self/cgroup", "0::/a/b\n"},
          {"proc/self/mountinfo", kV2Mount},
          {"sys/fs/cgroup/a/b/memory.max", "max\n"},
          {"sys/fs/cgroup/a/b/memory.high", "max\n"},
          {"sys/fs/cgroup/a/b/memory.current", Bytes(400 * kMiB)},
          {"sys/fs/cgroup/a/memory.max", "max\n"}},
         std::nullopt},
        {"v2: usage beyond the limit leaves no room",
         {{"proc/self/cgroup", "0::/a\n"},
          {"proc/self/mountinfo", kV2Mount},
          {"sys/fs/cgroup/a/memory.max", Bytes(100 * kMiB)},
          {"sys/fs/cgroup/a/memory.current", Bytes(150 * kMiB)}},
         0},
        {"v2 in a container: the namespace's root is the mount's top, which has a limit",
         {{"proc/self/cgroup", "0::/\n"},
          {"proc/self/mountinfo", kV2Mount},
          {"sys/fs/cgroup/memory.max", Bytes(kGiB)},
          {"sys/fs/cgroup/memory.current", Bytes(100 * kMiB)}},
         kGiB - 100 * kMiB},
        {"v2: a path that climbs out of the namespace reads the top only",
         {{"proc/self/cgroup", "0::/../../elsewhere\n"},
          {"proc/self/mountinfo", kV2Mount},
          {"sys/fs/cgroup/memory.max", Bytes(kGiB)},
          {"sys/fs/cgroup/memory.current", Bytes(kGiB - 10 * kMiB)}},
         10 * kMiB},
        {"v1 beside an unused v2 hierarchy: limit_in_bytes less usage less total_inactive_file",
         {{"proc/self/cgroup", "4:memory:/jobs/abc\n3:cpuset:/\n0::/\n"},
          {"proc/self/mountinfo", kV1Mounts},
          {"sys/fs/cgroup/memory/jobs/abc/memory.limit_in_bytes", Bytes(kGiB)},
          {"sys/fs/cgroup/memory/jobs/abc/memory.usage_in_bytes", Bytes(200 * kMiB)},
          {"sys/fs/cgroup/memory/jobs/abc/memory.stat", "inactive_file 1\ntotal_inactive_file " + Bytes(50 * kMiB)},
          {"sys/fs/cgroup/memory/jobs/memory.limit_in_bytes", kV1Unlimited},
          {"sys/fs/cgroup/memory/jobs/memory.usage_in_bytes", Bytes(5 * kGiB)},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", kV1Unlimited},
          {"sys/fs/cgroup/memory/memory.usage_in_bytes", Bytes(9 * kGiB)}},
         kGiB - 150 * kMiB},
        {"v1 in a container: the cgroup is the mounted part itself",
         {{"proc/self/cgroup", "7:memory,hugetlb:/docker/abc\n"},
          {"proc/self/mountinfo", "36 32 0:33 /docker/abc /sys/fs/cgroup/memory ro - cgroup cgroup rw,hugetlb,memory\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", Bytes(2 * kGiB)},
          {"sys/fs/cgroup/memory/memory.usage_in_bytes", Bytes(kGiB)}},
         kGiB},
        {"v1 without a limit anywhere",
         {{"proc/self/cgroup", "4:memory:/\n"},
          {"proc/self/mountinfo", kV1Mounts},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", kV1Unlimited},
          {"sys/fs/cgroup/memory/memory.usage_in_bytes", Bytes(kGiB)}},
         9223372036854771712u - kGiB},
        {"no memory controller mounted", {{"proc/self/cgroup", "4:memory:/a\n"}, {"proc/self/mountinfo", kV2Mount}},
         std::nullopt},
        {"no files at all", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const FakeRoot root(c.files);
        EXPECT_EQ(ReadMemoryLimits(root.Path(), {}).cgroupRoom, c.room) << c.name;
    }
}

TEST(MemoryLimits, AddressSpaceRoomIsTheLimitLessWhatIsMapped)
{
    const FakeRoot root({{"proc/self/status", "Name:\twormdance\nVmPeak:\t  999999 kB\nVmSize:\t  102400 kB\n"
                                              "VmData:\t   51200 kB\n"},
                         {"proc/meminfo", "MemTotal:       16384000 kB\nMemFree:  1 kB\n"}});
    const struct {
        ResourceLimits limits;
        std::optional<uint64_t> room;
    } cases[] = {
        {{300 * kMiB, std::nullopt}, 200 * kMiB},
        {{std::nullopt, 100 * kMiB}, 50 * kMiB},
        {{300 * kMiB, 100 * kMiB}, 50 * kMiB},
        {{50 * kMiB, std::nullopt}, 0},
        {{std::nullopt, std::nullopt}, std::nullopt},
    };
    for (const auto& c : cases) {
        const MemoryLimits limits = ReadMemoryLimits(root.Path(), c.limits);
        EXPECT_EQ(limits.addressSpaceRoom, c.room);
        EXPECT_EQ(limits.physical, uint64_t{16384000} * 1024);
    }
}

TEST(MemoryBudget, SmallestOfPhysicalShareCgroupRoomAndAddressSpaceRoom)
{
    EXPECT_EQ(DanceMemoryBudget(MemoryLimits{16 * kGiB, std::nullopt, std::nullopt}), 4 * kGiB);
    EXPECT_EQ(DanceMemoryBudget(MemoryLimits{16 * kGiB, kGiB, std::nullopt}), kGiB);
    EXPECT_EQ(DanceMemoryBudget(MemoryLimits{16 * kGiB, kGiB, 300 * kMiB}), 300 * kMiB);
    EXPECT_EQ(DanceMemoryBudget(MemoryLimits{2 * kGiB, kGiB, 900 * kMiB}), 512 * kMiB);

    // A cgroup of 1 GiB read from its files: 1,000 worms at Pixel size 1 do not fit, 750 do
    // (beside the row pool's threads with this process's stacks, of 8 MiB).
    const FakeRoot root({{"proc/self/cgroup", "0::/wormdance\n"},
                         {"proc/self/mountinfo", kV2Mount},
                         {"sys/fs/cgroup/wormdance/memory.max", Bytes(kGiB)},
                         {"sys/fs/cgroup/wormdance/memory.current", Bytes(20 * kMiB)},
                         {"proc/meminfo", "MemTotal: 67108864 kB\n"}});
    const uint64_t budget = DanceMemoryBudget(ReadMemoryLimits(root.Path(), {}));
    EXPECT_EQ(budget, kGiB - 20 * kMiB);
    EXPECT_FALSE(DanceFits(1000, 1, 553, 553, budget));
    EXPECT_TRUE(DanceFits(750, 1, 553, 553, budget));
}

// DanceBytes, less the strongest values the session gathers beside the dance, is what the
// allocator hands out for a dance, overheads included: never less, and not much more. Sanitizers replace the allocator, whose figures are then not glibc's.
TEST(MemoryBudget, DanceBytesCoverWhatBuildingAllocates)
{
    if (!kAddressSpaceLimitWorks)
        GTEST_SKIP() << "the sanitizer's allocator has overheads of its own";
    RandomSource random;
    // The heap's blocks in use and whatever is mapped beside the heap: the large grids are
    // mappings of their own.
    const auto inUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return static_cast<uint64_t>(info.uordblks) + MappedBytes() - static_cast<uint64_t>(info.arena);
    };
    const struct {
        int32_t nWorms;
        int32_t side;
    } cases[] = {{0, 5}, {1, 5}, {200000, 553}, {20000, 50}, {1000, 5}, {300, 3}, {20, 1}};
    CountingSurface surface;
    BuildDance(DanceFields{"1", "5", "5", "0.75"}, surface, random);   // settles one-time allocations
    for (const auto& c : cases) {
        const uint64_t before = inUse();
        const auto dance = BuildDance(DanceFields{std::to_string(c.nWorms), std::to_string(c.side), "5", "0.75"}, surface, random);
        const uint64_t taken = inUse() - before;
        const uint64_t counted = DanceBytes(c.nWorms, c.side, 553, 553) - StrongestValuesBytes(c.side, 553, 553);
        // Other tests of the same process may leave the allocator holding a few small
        // blocks of its own that a large request then pays for: 1 KiB of them is allowed.
        EXPECT_LE(taken, counted + 1024) << c.nWorms << " worms at Pixel size " << c.side;
        EXPECT_LE(counted, taken + taken / 100 + 16384) << c.nWorms << " worms at Pixel size " << c.side;
    }
}

using AddressSpaceLimit = FreshStart;

// Under a real limit the budget follows it: a dance beyond it is refused with the dance's
// message and draws nothing; one within it is built, grown and painted.
TEST_F(AddressSpaceLimit, RefusesWhatDoesNotFitAndPaintsWhatDoes)
{
    if (!kAddressSpaceLimitWorks)
        GTEST_SKIP() << "sanitizers cannot run under an address-space limit";
    std::optional<uint64_t> budget;
    std::string refusal;
    uint32_t stateAfterRefusal = 0;
    bool painted = false;
    // The pool's threads are counted with the picture: their stacks come on top of the
    // 80 MiB.
    const uint64_t threads = static_cast<uint64_t>(WorkerThreadCount() - 1) * ThreadBytes();
    {
        const ScopedAddressSpaceLimit limit(80 * kMiB + threads);
        budget = DanceMemoryBudget();
        CountingSurface surface;
        try {
            BuildDance(DanceFields{"60", "1", "5", "0.75"}, surface);
        } catch (const ParameterError& e) {
            refusal = e.Message();
        }
        stateAfterRefusal = random.State();
        const auto dance = BuildDance(DanceFields{"40", "1", "5", "0.75"}, surface);
        dance->NextGeneration(Pass());
        Render(*dance, surface);
        painted = surface.changes == 1;
    }
    EXPECT_LE(*budget, 80 * kMiB + threads);
    EXPECT_GE(*budget, 72 * kMiB + threads);
    EXPECT_EQ(refusal, "Not enough memory for 60 worms of 553 \u00d7 553 cells");
    EXPECT_EQ(stateAfterRefusal, kStartupRandomState);
    EXPECT_TRUE(painted);
}

// Lines after Lines: each new dance's grids are fresh zero pages, of which only those its
// trees reach become resident, so memory stays where the first dance left it. Grids handed
// back by the allocator would be zeroed whole, every page made resident.
using RepeatedLines = FreshStart;

TEST_F(RepeatedLines, KeepResidentMemoryFlat)
{
    if (!kAddressSpaceLimitWorks)
        GTEST_SKIP() << "the sanitizers' shadow memory is resident beside the grids";
    constexpr int kPresses = 20;
    const DanceFields fields{"100", "1", "5", "0.75"};
    CountingSurface surface;
    const uint64_t start = ResidentBytes();
    std::unique_ptr<cWormDance> dance;
    uint64_t afterFirst = 0;
    for (int press = 0; press < kPresses; ++press) {
        // As Lines does it: the old dance lives on until the new one is built.
        std::unique_ptr<cWormDance> next = BuildDance(fields, surface);
        next->NextGeneration(Pass());
        Render(*next, surface);
        dance = std::move(next);
        if (press == 0)
            afterFirst = ResidentBytes();
    }
    const uint64_t afterLast = ResidentBytes();
    const uint64_t dances = DanceBytes(100, 1, 553, 553);
    // The first dance touches a tenth of its grids or so; zeroing whole grids would add
    // them all, twice over at the worst.
    ASSERT_LT(afterFirst - start, dances / 2);
    EXPECT_LT(afterLast - start, (afterFirst - start) * 11 / 10 + 4 * kMiB)
        << "resident after the first Lines " << (afterFirst - start) / kMiB << " MiB, after " << kPresses << ": "
        << (afterLast - start) / kMiB << " MiB";
}

// A big dance replaced by a small one gives its memory back to the system: the small one
// is made while the big one lives, above it in the heap, so the heap cannot shrink, and
// its freed pages stay the process's unless they are handed back.
TEST_F(RepeatedLines, ABigDanceReplacedGivesItsMemoryBack)
{
    if (!kAddressSpaceLimitWorks)
        GTEST_SKIP() << "the sanitizers' allocator keeps freed memory in quarantine";
    CountingSurface surface;
    DanceSession session(random, surface);
    const LinesFields small{DanceFields{"1", "5", "5", "0.75"}, "50", false};
    const LinesFields big{DanceFields{"2000", "5", "5", "0.75"}, "50", false};
    session.Lines(small, options);
    const uint64_t before = ResidentBytes();
    session.Lines(big, options);
    const uint64_t withBig = ResidentBytes();
    session.Lines(small, options);
    const uint64_t after = ResidentBytes();
    ASSERT_GT(withBig, before + 32 * kMiB) << "the big dance is too small to tell";
    EXPECT_LT(after, before + (withBig - before) / 4)
        << "resident before the big dance " << before / kMiB << " MiB, with it " << withBig / kMiB
        << " MiB, after it " << after / kMiB << " MiB";
}

// Under an address-space limit, what fitted fits again once it is gone: a big dance
// replaced by a small one hands its addresses back to the system. Grids kept by the
// allocator below the small dance would stay mapped, and the big dance, or any other,
// would be refused for the rest of the run.
TEST_F(RepeatedLines, ABigDanceFitsAgainOnceASmallOneReplacedIt)
{
    if (!kAddressSpaceLimitWorks)
        GTEST_SKIP() << "sanitizers cannot run under an address-space limit";
    CountingSurface surface;
    DanceSession session(random, surface);
    const LinesFields small{DanceFields{"1", "5", "5", "0.75"}, "50", false};
    const LinesFields big{DanceFields{"3000", "5", "5", "0.75"}, "50", false};
    session.Lines(small, options);
    session.Lines(big, options);
    const uint64_t mappedWithBig = MappedBytes();
    // A limit that leaves the big dance little more than its picture's room.
    const ScopedAddressSpaceLimit limit(PictureBytes(553, 553) + 32 * kMiB);
    std::vector<std::string> outcomes;
    uint64_t mappedWithSmall = 0;
    for (const LinesFields* fields : {&small, &big, &small, &big}) {
        try {
            session.Lines(*fields, options);
            outcomes.push_back(fields->dance.nWorms + " worms");
        } catch (const ParameterError& e) {
            outcomes.push_back(e.Message());
        }
        if (fields == &small)
            mappedWithSmall = MappedBytes();
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{"1 worms", "3000 worms", "1 worms", "3000 worms"}));
    EXPECT_LT(mappedWithSmall + DanceBytes(3000, 5, 553, 553) / 2, mappedWithBig)
        << "mapped with the big dance " << mappedWithBig / kMiB << " MiB, with the small one after it "
        << mappedWithSmall / kMiB << " MiB";
}
