#include "platform/memory_limits.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kKiB = 1024;

std::optional<uint64_t> ParseNumber(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(first);
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

// A whole file, read with plain system calls (the files are small, and a run reads some
// fifteen of them, where a stream's set-up took a third of the time); empty when it cannot
// be read.
std::string ReadFile(const fs::path& file)
{
    std::string text;
    const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(descriptor);
    return text;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The next word of `text` (characters between blanks), taken off it; empty at the end.
std::string_view NextWord(std::string_view& text)
{
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    std::size_t end = start;
    while (end < text.size() && !IsBlank(text[end]))
        ++end;
    const std::string_view word = text.substr(start, end - start);
    text.remove_prefix(end);
    return word;
}

// The next line of `text`, without its newline, taken off it; false at the end.
bool NextLine(std::string_view& text, std::string_view& line)
{
    if (text.empty())
        return false;
    const std::size_t end = text.find('\n');
    line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return true;
}

// The number a file starts with; none for "max", an unreadable file or other text.
std::optional<uint64_t> ReadNumber(const fs::path& file)
{
    const std::string text = ReadFile(file);
    std::string_view rest(text);
    const std::string_view word = NextWord(rest);
    if (word.empty())
        return std::nullopt;
    return ParseNumber(word);
}

// The number after `key` on the line that starts with it, as in "inactive_file 4096"
// (memory.stat) or "VmSize:   1234 kB" (status).
std::optional<uint64_t> ReadKeyed(const fs::path& file, std::string_view key)
{
    const std::string text = ReadFile(file);
    std::string_view rest(text);
    std::string_view view;
    while (NextLine(rest, view)) {
        if (view.size() <= key.size() || view.substr(0, key.size()) != key)
            continue;
        const char next = view[key.size()];
        if (next != ' ' && next != '\t' && next != ':')
            continue;
        return ParseNumber(view.substr(key.size() + 1));
    }
    return std::nullopt;
}

void TakeSmaller(std::optional<uint64_t>& smallest, uint64_t value)
{
    if (!smallest || value < *smallest)
        smallest = value;
}

uint64_t Less(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// mountinfo writes blanks, tabs, newlines and backslashes in paths as \ooo.
std::string Unescape(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const auto digit = [](char ch) { return ch >= '0' && ch <= '7'; };
            if (digit(text[i + 1]) && digit(text[i + 2]) && digit(text[i + 3])) {
                out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool Contains(const std::vector<std::string>& list, std::string_view item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

struct CgroupMount {
    fs::path root;    // the part of the hierarchy mounted, e.g. "/" or "/docker/abc"
    fs::path point;   // where, e.g. "/sys/fs/cgroup/memory"
};

struct CgroupMounts {
    std::optional<CgroupMount> v1;   // the v1 hierarchy holding the memory controller
    std::optional<CgroupMount> v2;
};

CgroupMounts FindCgroupMounts(const fs::path& root)
{
    CgroupMounts mounts;
    const std::string text = ReadFile(root / "proc/self/mountinfo");
    std::string_view rest(text);
    std::string_view line;
    while (NextLine(rest, line)) {
        // ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
        std::string_view fields = line;
        std::string_view words[5];
        for (std::string_view& word : words)
            word = NextWord(fields);
        if (words[4].empty())
            continue;
        const std::string_view mountRoot = words[3];
        const std::string_view point = words[4];
        for (std::string_view word = NextWord(fields); !word.empty() && word != "-"; word = NextWord(fields))
            continue;
        const std::string_view type = NextWord(fields);
        const std::string_view source = NextWord(fields);
        const std::string_view options = NextWord(fields);
        if (source.empty() || options.empty())
            continue;
        std::optional<CgroupMount>& mount = type == "cgroup2" ? mounts.v2 : mounts.v1;
        const bool fits = type == "cgroup2" || (type == "cgroup" && Contains(Split(options, ','), "memory"));
        if (fits && !mount)
            mount = CgroupMount{Unescape(mountRoot), Unescape(point)};
    }
    return mounts;
}

struct CgroupFiles {
    const char* limit;
    const char* throttle;      // a limit beyond which the kernel slows the process to a crawl
    const char* usage;
    const char* reclaimable;   // the memory.stat key of file cache the kernel reclaims first
};
constexpr CgroupFiles kV2Files{"memory.max", "memory.high", "memory.current", "inactive_file"};
constexpr CgroupFiles kV1Files{"memory.limit_in_bytes", nullptr, "memory.usage_in_bytes", "total_inactive_file"};

// The room left under the limits of one cgroup folder, none when it sets no limit.
std::optional<uint64_t> CgroupLevelRoom(const fs::path& folder, const CgroupFiles& files)
{
    std::optional<uint64_t> limit = ReadNumber(folder / files.limit);
    if (files.throttle != nullptr) {
        if (const auto throttle = ReadNumber(folder / files.throttle))
            TakeSmaller(limit, *throttle);
    }
    if (!limit)
        return std::nullopt;
    const uint64_t usage = ReadNumber(folder / files.usage).value_or(0);
    const uint64_t reclaimable = ReadKeyed(folder / "memory.stat", files.reclaimable).value_or(0);
    return Less(*limit, Less(usage, reclaimable));
}

// The tightest room from the process's cgroup up to the top of the mounted hierarchy.
std::optional<uint64_t> HierarchyRoom(const fs::path& root, const CgroupMount& mount, const std::string& cgroupPath,
                                      const CgroupFiles& files)
{
    const fs::path top = (root / mount.point.relative_path()).lexically_normal();
    // A cgroup outside the mounted part (or a path that climbs) leaves only the top to read.
    const fs::path inside = fs::path(cgroupPath).lexically_normal().lexically_relative(mount.root.lexically_normal());
    const bool below = !inside.empty() && *inside.begin() != ".." && inside != ".";
    fs::path folder = below ? (top / inside).lexically_normal() : top;

    std::optional<uint64_t> room;
    for (;;) {
        if (const auto level = CgroupLevelRoom(folder, files))
            TakeSmaller(room, *level);
        if (folder == top || !folder.has_relative_path())
            return room;
        folder = folder.parent_path();
    }
}

std::optional<uint64_t> CgroupRoom(const fs::path& root)
{
    const std::string text = ReadFile(root / "proc/self/cgroup");
    std::string_view rest(text);
    std::string_view view;
    std::optional<CgroupMounts> mounts;   // read at the first line that needs them
    std::optional<uint64_t> room;
    while (NextLine(rest, view)) {
        const std::string line(view);
        // hierarchy-ID:controller-list:cgroup-path
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string id = line.substr(0, first);
        const std::vector<std::string> controllers = Split(line.substr(first + 1, second - first - 1), ',');
        const std::string path = line.substr(second + 1);
        const bool v2 = id == "0" && controllers == std::vector<std::string>{""};
        const bool v1 = !v2 && Contains(controllers, "memory");
        if (!v1 && !v2)
            continue;
        if (!mounts)
            mounts = FindCgroupMounts(root);
        const std::optional<CgroupMount>& mount = v1 ? mounts->v1 : mounts->v2;
        if (!mount)
            continue;
        if (const auto hierarchy = HierarchyRoom(root, *mount, path, v1 ? kV1Files : kV2Files))
            TakeSmaller(room, *hierarchy);
    }
    return room;
}

std::optional<uint64_t> AddressSpaceRoom(const fs::path& root, const ResourceLimits& resources)
{
    const fs::path status = root / "proc/self/status";
    std::optional<uint64_t> room;
    if (resources.addressSpace)
        TakeSmaller(room, Less(*resources.addressSpace, ReadKeyed(status, "VmSize").value_or(0) * kKiB));
    if (resources.data)
        TakeSmaller(room, Less(*resources.data, ReadKeyed(status, "VmData").value_or(0) * kKiB));
    return room;
}

uint64_t PhysicalMemory(const fs::path& root)
{
    if (const auto total = ReadKeyed(root / "proc/meminfo", "MemTotal"); total && *total > 0)
        return *total * kKiB;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return uint64_t{4} << 30;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

std::optional<uint64_t> SoftLimit(int resource)
{
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return static_cast<uint64_t>(limit.rlim_cur);
}

} // namespace

MemoryLimits ReadMemoryLimits(const fs::path& root, const ResourceLimits& resources)
{
    return {PhysicalMemory(root), CgroupRoom(root), AddressSpaceRoom(root, resources)};
}

MemoryLimits CurrentMemoryLimits()
{
    return ReadMemoryLimits("/", {SoftLimit(RLIMIT_AS), SoftLimit(RLIMIT_DATA)});
}

uint64_t PageBytes(uint64_t bytes)
{
    const long size = sysconf(_SC_PAGESIZE);
    const uint64_t page = size > 0 ? static_cast<uint64_t>(size) : uint64_t{4096};
    return (bytes + page - 1) / page * page;
}

uint64_t HeapBytes(uint64_t bytes)
{
    constexpr uint64_t kHeader = 8;
    constexpr uint64_t kAlign = 16;
    constexpr uint64_t kSmallest = 32;
    constexpr uint64_t kMappedFrom = 128 * kKiB;
    if (bytes >= kMappedFrom)
        return PageBytes(bytes + 2 * kHeader);
    return std::max(kSmallest, (bytes + kHeader + kAlign - 1) / kAlign * kAlign);
}
