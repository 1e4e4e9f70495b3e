#pragma once
// What a thread costs in address space, and keeping that small. Under an address-space
// limit (`ulimit -v`) a thread's stack counts whole (glibc gives 8 MiB by default), and
// each thread that allocates may reserve a malloc arena of its own (64 MiB), although
// little of either is ever used: a few such threads eat the room the memory budget has
// given the dance.

#include <cstdint>

// For the program's start, before any thread: new threads get stacks of
// kSmallThreadStack, Qt's as well as ours (their work is shallow; 512 KiB is the rule on
// other systems), and every thread allocates from the one heap the program starts with.
void KeepThreadsSmall();

// The stack new threads get, with its guard page: what a thread takes from the address
// space, as the program stands now.
uint64_t ThreadBytes();

constexpr uint64_t kSmallThreadStack = uint64_t{1} << 20;
