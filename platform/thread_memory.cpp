#include "platform/thread_memory.h"

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <cstddef>

void KeepThreadsSmall()
{
    // Threads that find the heap busy would otherwise reserve arenas of their own; they
    // take the heap's lock instead, which the passes and encoders take seldom. (Only GNU's C
    // library has arenas and default thread attributes; the web page's has neither.)
#ifdef M_ARENA_MAX
    mallopt(M_ARENA_MAX, 1);
#endif
#ifdef __GLIBC__
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) != 0)
        return;
    if (pthread_attr_setstacksize(&attributes, kSmallThreadStack) == 0)
        pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
#endif
}

uint64_t ThreadBytes()
{
    const long page = sysconf(_SC_PAGESIZE);
    const uint64_t guard = page > 0 ? static_cast<uint64_t>(page) : uint64_t{4096};
    std::size_t stack = 8u << 20;
#ifdef __GLIBC__
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
    }
#endif
    return static_cast<uint64_t>(stack) + guard;
}
