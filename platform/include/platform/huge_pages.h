#pragma once
// Large blocks that are written whole at once (a 4K picture's 33 MB) cost a page fault
// every 4 KiB; asked to, the system backs them with huge pages where it can (transparent
// huge pages), a fault every 2 MiB.

#include <cstddef>

// Asks for huge pages under the whole huge pages that lie in `bytes` from `start`, before
// they are first touched; nothing where the system has none to give, or for a small block.
void AdviseHugePages(void* start, std::size_t bytes) noexcept;
