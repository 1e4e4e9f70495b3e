#include "platform/freed_memory.h"

#include <malloc.h>

void ReturnFreedMemory() noexcept
{
    // WebAssembly's memory never shrinks: the web page's C library has nothing to hand back.
#ifndef __EMSCRIPTEN__
    malloc_trim(0);
#endif
}
