#include "ui/painting_threads.h"

#include <memory>

#include <QSemaphore>
#include <QThreadPool>

void StartPaintingThreads(int threads)
{
    QThreadPool* const pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(threads);
    // Each task holds its thread until all have started, so that each gets one of its own.
    // Shared, as a thread that starts late still runs its task after this returns.
    const auto started = std::make_shared<QSemaphore>();
    const auto go = std::make_shared<QSemaphore>();
    for (int i = 0; i < threads; ++i)
        pool->start([started, go] {
            started->release();
            go->acquire();
        });
    constexpr int kWaitMs = 10000;
    started->tryAcquire(threads, kWaitMs);
    go->release(threads);
}
