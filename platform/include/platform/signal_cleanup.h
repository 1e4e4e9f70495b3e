#pragma once
// While one lives, SIGINT, SIGTERM and SIGHUP still end the process, but first the file
// writer's temporaries are settled (temporary_files.h): a batch's files written whole are
// put in place, the rest removed, so a stopped run leaves only whole files: the ones it
// finished, and the old ones it had not yet replaced. The process then
// ends by the same signal, so its parent learns why (a shell shows 128 + the signal's
// number: 130, 143, 129). A signal the process was started ignoring stays ignored (nohup,
// a background job). Where no thread can be started the signals keep their own action.
// One at a time, in a process's main function.

#include <pthread.h>
#include <signal.h>

#include <array>

class SignalCleanup {
public:
    SignalCleanup();
    ~SignalCleanup();
    SignalCleanup(const SignalCleanup&) = delete;
    SignalCleanup& operator=(const SignalCleanup&) = delete;

private:
    static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};

    static void* Watch(void* self);

    int pipe_[2] = {-1, -1};   // the handler's signal numbers, read by the watcher; 0 stops it
    pthread_t watcher_ {};
    bool watching_ = false;
    std::array<struct sigaction, kSignals.size()> previous_ {};
    std::array<bool, kSignals.size()> installed_ {};
};
