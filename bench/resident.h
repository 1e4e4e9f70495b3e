#pragma once
// The process's resident memory, for the soak runs' figures.

#include <cstdlib>
#include <fstream>
#include <string>

// VmRSS in KiB, or -1 where /proc does not tell.
inline long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}
