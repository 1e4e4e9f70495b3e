#pragma once
// How many threads may share a pass over the cells or encode pictures: the cores the
// process may run on, at most 8, unless the environment variable WORMDANCE_THREADS says
// otherwise (1 keeps all work on the calling thread). Read once, on first use.

int WorkerThreadCount();

// The reading itself: `setting` is the variable's text or nullptr, `cores` what the machine
// reports (0 when unknown). A setting that is not a whole number from 1 to 64 is ignored.
int WorkerThreadCount(const char* setting, unsigned cores);

// The cores the calling thread may run on (its CPU affinity, as taskset sets it), or the
// machine's count where the affinity cannot be read; 0 when unknown.
unsigned UsableCores();
