/*
 * Keeps one unowned pointer to the options in force; null selects the defaults.
 */
#include "simulation/live_options.h"

namespace {
FixedOptions gDefaults;
LiveOptions* gInstalled = nullptr;
} // namespace

LiveOptions& CurrentOptions()
{
    return gInstalled ? *gInstalled : gDefaults;
}

void InstallOptions(LiveOptions* options)
{
    gInstalled = options;
}
