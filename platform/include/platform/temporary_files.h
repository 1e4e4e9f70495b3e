#pragma once
// The temporaries the file writer has made and not yet renamed over their targets or
// removed, on every thread, so that a signal that ends the process can remove them first.
// The record is the process's own, as its files on the disk are: a signal reaches nothing
// else. Making a temporary and recording it, and renaming it and forgetting it, are each
// one step for the removal: it sees either the name or the finished rename. A temporary
// is named by a descriptor of its folder (AT_FDCWD for the working folder) and its name
// there, so that no path built from a long one need fit the system's limit on a path;
// the descriptor stays open while the temporary is recorded.

#include <sys/types.h>

#include <cstdint>
#include <string>

// The files that are to land in one order (a run's frames, batch after batch): at a
// process's end they are put in place only as a row without a gap.
using KeptOrder = std::uint64_t;

// A new order, shared with none.
KeptOrder NewKeptOrder();

// Makes a new file as openat(folder, name, flags | O_CREAT | O_EXCL, mode) does, and
// records it. Returns the descriptor, or -1 with errno set.
int CreateTemporary(int folder, const std::string& name, int flags, mode_t mode);

// Renames a recorded temporary to `target` in the same folder and forgets it. Returns 0
// or an errno.
int RenameTemporary(int folder, const std::string& name, const std::string& target);

// Removes a recorded temporary and forgets it. One marked whole leaves a gap in its order:
// the temporaries marked in that order after it, before or from now on, are removed at a
// process's end rather than put in place, as they would land after a missing file.
void RemoveTemporary(int folder, const std::string& name);

// Marks a recorded temporary as written whole, its data all handed to the system, and
// bound for `target` in its folder as the next of `order`: at a process's end it is put in place, not
// removed (unless its order has a gap before it).
void KeepTemporaryAtEnd(int folder, const std::string& name, const std::string& target, KeptOrder order);

// For a process about to end: every temporary marked whole is flushed to the disk and
// renamed over its target, in the order they were marked (then their folders are
// flushed), and every other recorded temporary is removed. From then on the calls above
// wait for ever, so none is made or renamed after. Not for a signal handler (it takes a
// lock and flushes); for the thread that ends the process.
void SettleTemporariesForEnd();
