#pragma once
// Qt's painting and image conversion share large fills among the threads of the global
// thread pool, waiting until every part is done. A pool thread that cannot start (memory
// exhausted) would leave its part undone and the window waiting for ever, so the pool's
// threads are started while memory is plentiful and kept, and no more are ever asked for.

// Starts `threads` threads in QThreadPool::globalInstance() that never expire, and caps it
// there. Needs the application object.
void StartPaintingThreads(int threads);
