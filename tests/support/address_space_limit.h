#pragma once
// Lowers the process's address-space limit for the length of a scope, so that a test can
// make allocations fail as they do under `ulimit -v`. Builds with AddressSanitizer or
// ThreadSanitizer map terabytes of shadow memory and cannot run under such a limit.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAddressSpaceLimitWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kAddressSpaceLimitWorks = false;
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif

// What the process has mapped (VmSize), in bytes; 0 where /proc does not tell. Read
// without heap blocks of its own, which could grow the heap as it is measured.
inline uint64_t MappedBytes()
{
    char text[8192];
    const int status = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (status < 0)
        return 0;
    std::size_t length = 0;
    for (ssize_t got = 0; length + 1 < sizeof text; length += static_cast<std::size_t>(got)) {
        got = read(status, text + length, sizeof text - 1 - length);
        if (got <= 0)
            break;
    }
    close(status);
    text[length] = '\0';
    const char* const line = std::strstr(text, "\nVmSize:");
    return line ? std::strtoull(line + 8, nullptr, 10) * 1024 : 0;
}

// What the process holds in memory (VmRSS), in bytes; 0 where /proc does not tell.
inline uint64_t ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
    return 0;
}

class ScopedAddressSpaceLimit {
public:
    // Leaves `room` bytes to map beyond what is mapped now.
    explicit ScopedAddressSpaceLimit(uint64_t room)
    {
        getrlimit(RLIMIT_AS, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = MappedBytes() + room;
        if (saved_.rlim_max != RLIM_INFINITY && lowered.rlim_cur > saved_.rlim_max)
            lowered.rlim_cur = saved_.rlim_max;
        setrlimit(RLIMIT_AS, &lowered);
    }
    ~ScopedAddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
    ScopedAddressSpaceLimit(const ScopedAddressSpaceLimit&) = delete;
    ScopedAddressSpaceLimit& operator=(const ScopedAddressSpaceLimit&) = delete;

private:
    rlimit saved_{};
};
