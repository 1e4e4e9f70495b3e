#pragma once
// How much more memory the system lets this process take, from the three places that can
// end it: the machine's memory, the memory cgroup it runs in, and its resource limits on
// address space and data. Also what one heap allocation really costs.

#include <cstdint>
#include <filesystem>
#include <optional>

struct MemoryLimits {
    uint64_t physical = 0;                      // the machine's memory, in bytes
    std::optional<uint64_t> cgroupRoom;         // the tightest memory cgroup's limit less what it holds
    std::optional<uint64_t> addressSpaceRoom;   // RLIMIT_AS (and RLIMIT_DATA) less what is mapped
};

// The soft resource limits that bound mapping, none where unlimited.
struct ResourceLimits {
    std::optional<uint64_t> addressSpace;   // RLIMIT_AS
    std::optional<uint64_t> data;           // RLIMIT_DATA
};

// Reads the limits from the files under `root` ("/" for the running system; a test points it
// at a tree of its own). The memory cgroup: from proc/self/cgroup and proc/self/mountinfo,
// walking from the process's cgroup up to the top of the mounted hierarchy for the tightest
// room, each level's limit (v2: memory.max, or memory.high where lower; v1:
// memory.limit_in_bytes) less its usage (memory.current, memory.usage_in_bytes) less the
// file cache it may reclaim (memory.stat). What is mapped: VmSize and VmData of
// proc/self/status. The machine's memory: proc/meminfo, or sysconf where that file does
// not tell.
MemoryLimits ReadMemoryLimits(const std::filesystem::path& root, const ResourceLimits& resources);

// The running process's limits, read afresh.
MemoryLimits CurrentMemoryLimits();

// The bytes one heap allocation of `bytes` takes from the system with glibc's allocator: a
// chunk with an 8-byte header rounded up to 16 bytes, at least 32; from 128 KiB on (the
// allocator's default threshold), whole pages of a mapping of its own, which is no less
// than such a chunk takes where a program raises the threshold.
uint64_t HeapBytes(uint64_t bytes);
// The bytes an anonymous mapping of `bytes` takes: whole pages.
uint64_t PageBytes(uint64_t bytes);
