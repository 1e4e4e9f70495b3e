#pragma once
// How many threads may share a pass over the cells or encode pictures: the cores the
// process may run on, at most 8, unless the environment variable WORMDANCE_THREADS says
// otherwise (1 keeps all work on the calling thread). Read once, on first use.

#include <string>

int WorkerThreadCount();

// The reading itself: `setting` is the variable's text or nullptr, `cores` what the machine
// reports (0 when unknown). A setting that is not a whole number from 1 to 64 is ignored
// (an empty one is as none).
int WorkerThreadCount(const char* setting, unsigned cores);

// Why a setting is ignored, for a warning, before the full-stop rule; empty where it is
// used or there is none.
std::string WorkerThreadSettingProblem(const char* setting);
// The same for the environment's WORMDANCE_THREADS.
std::string WorkerThreadSettingProblem();

// The cores the calling thread may run on (its CPU affinity, as taskset sets it), or the
// machine's count where the affinity cannot be read; 0 when unknown.
unsigned UsableCores();
