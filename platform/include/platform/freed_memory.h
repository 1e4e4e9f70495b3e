#pragma once
// Memory the program has freed but its allocator still holds: a heap shrinks only from its
// top, so the pages of a large structure freed below a live one stay the process's until
// they are handed back.

// Hands the pages of every freed heap block back to the system; their addresses stay
// reserved for the allocator's reuse. Takes some tens of milliseconds after gigabytes
// were freed.
void ReturnFreedMemory() noexcept;
