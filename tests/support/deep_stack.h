#pragma once
// Runs a call on a thread of its own whose stack is deep enough for the literal model's
// recursion (one frame per stroke call along a path): the sanitizers' large frames make a
// long path overflow the main thread's 8 MiB. The stack's pages are taken only as the
// recursion reaches them.

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>

inline void OnDeepStack(const std::function<void()>& call, std::size_t bytes = std::size_t{1} << 30)
{
    struct Job {
        const std::function<void()>* call;
        std::exception_ptr error;
    } job{&call, nullptr};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    const int started = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
            auto* j = static_cast<Job*>(data);
            try {
                (*j->call)();
            } catch (...) {
                j->error = std::current_exception();
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    if (started != 0)
        throw std::runtime_error("no thread with a deep stack could start");
    pthread_join(thread, nullptr);
    if (job.error)
        std::rethrow_exception(job.error);
}
