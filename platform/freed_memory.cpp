/*
 * Trims the allocator's free pages through glibc.
 */
#include "platform/freed_memory.h"

#include <malloc.h>

void ReturnFreedMemory() noexcept
{
    // Zero leaves no spare room at the heap's top.
    malloc_trim(0);
}
