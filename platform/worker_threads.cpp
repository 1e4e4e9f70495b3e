#include "platform/worker_threads.h"

#include <sched.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace {
constexpr int kDefaultMost = 8;
constexpr int kSettingMost = 64;

// The count a setting gives, or 0 where it gives none.
int SettingCount(const char* setting)
{
    if (setting != nullptr && *setting >= '0' && *setting <= '9') {
        char* end = nullptr;
        const long n = std::strtol(setting, &end, 10);
        if (*end == '\0' && n >= 1 && n <= kSettingMost)
            return static_cast<int>(n);
    }
    return 0;
}

} // namespace

int WorkerThreadCount(const char* setting, unsigned cores)
{
    if (const int count = SettingCount(setting); count > 0)
        return count;
    if (cores == 0)
        return 1;
    return cores < static_cast<unsigned>(kDefaultMost) ? static_cast<int>(cores) : kDefaultMost;
}

unsigned UsableCores()
{
    // A process held to some cores (taskset, a container's cpuset) gains nothing from
    // threads beyond them: they only take turns, and cost the switching. (GNU's C library
    // tells the set; the web page's has none.)
#ifdef __GLIBC__
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return static_cast<unsigned>(CPU_COUNT(&cores));
#endif
    // A machine with more cores than the set holds.
    return std::thread::hardware_concurrency();
}

int WorkerThreadCount()
{
    static const int count = WorkerThreadCount(std::getenv("WORMDANCE_THREADS"), UsableCores());
    return count;
}

std::string WorkerThreadSettingProblem(const char* setting)
{
    if (setting == nullptr || *setting == '\0' || SettingCount(setting) > 0)
        return {};
    return "WORMDANCE_THREADS must be a whole number from 1 to " + std::to_string(kSettingMost) + ", not '" +
           setting + "'; it is ignored";
}

std::string WorkerThreadSettingProblem()
{
    return WorkerThreadSettingProblem(std::getenv("WORMDANCE_THREADS"));
}
