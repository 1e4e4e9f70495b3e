#pragma once
// Under CI=true, scripts/install-deps --test has installed everything the tests use: a test
// that would skip for a package missing fails instead, since a guard skipped there guards
// nothing.

#include <cstdlib>
#include <cstring>

inline bool UnderContinuousIntegration()
{
    const char* const ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}
