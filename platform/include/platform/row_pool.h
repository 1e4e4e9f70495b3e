#pragma once
// A small pool of threads that share one pass over the rows of the cell grids: fading and
// painting split the same rows into parts and give each part to a thread. Each dance
// session owns one, of the number of threads its front end gives it, and hands it to the
// passes; the pool is used from one thread at a time. The calling
// thread takes parts too and the pool holds no state of the model, so the random source
// and stroke growth stay on the calling thread (the window's step thread, the renderer's
// main thread), and a pass whose parts write disjoint cells gives the same result on any
// number of threads.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

// Rows begin .. end - 1.
struct RowRange {
    int32_t begin = 0;
    int32_t end = 0;
};

// Part `part` of `parts` nearly equal parts of the rows begin .. end - 1, in order.
RowRange SplitRows(int32_t begin, int32_t end, int part, int parts);

class RowPool {
public:
    // Starts a thread; the pool's own, replaceable so that a refusal can be tested.
    using ThreadStarter = std::function<std::thread(std::function<void()>)>;

    // Below this much work (cells, roughly) a part does not pay for waking a thread.
    static constexpr int64_t kDefaultWorkPerPart = 250000;

    // A pool of `threads` threads, the calling thread one of them: it starts threads - 1
    // workers, or as many as the system allows (std::system_error ends the starting).
    explicit RowPool(int threads, int64_t workPerPart = kDefaultWorkPerPart, ThreadStarter start = {});
    ~RowPool();
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    // The threads that share a run: the workers that started and the calling thread.
    int Size() const { return static_cast<int>(workers_.size()) + 1; }

    // How many parts a pass of `work` over `rows` rows is worth: 1 below the work of two
    // parts, at most one part per thread and per row.
    int PartsFor(int64_t work, int32_t rows) const;

    // Runs job(part) for part = 0 .. parts - 1 and returns once every part has ended. The
    // calling thread takes parts as well, so a run never waits on a thread that is not
    // there. The first exception a part throws is rethrown here, after all parts ended.
    template <typename Job>
    void Run(int parts, Job&& job)
    {
        using JobType = std::remove_reference_t<Job>;
        RunParts(parts, [](void* c, int part) { (*static_cast<JobType*>(c))(part); },
                 const_cast<void*>(static_cast<const void*>(&job)));
    }

private:
    using PartCall = void (*)(void*, int);

    void RunParts(int parts, PartCall call, void* context);
    void Work();
    // Takes parts of the current run until none is left; the lock is held between parts.
    void TakeParts(std::unique_lock<std::mutex>& lock);

    int64_t workPerPart_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;   // a run has begun, or the pool ends
    std::condition_variable done_;   // the last part of a run has ended
    PartCall call_ = nullptr;
    void* context_ = nullptr;
    int parts_ = 0;
    int next_ = 0;        // the next part to take
    int finished_ = 0;    // parts ended
    uint64_t round_ = 0;  // runs begun
    bool stopping_ = false;
    std::exception_ptr error_;
};
