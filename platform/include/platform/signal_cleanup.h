#pragma once
// While one lives, the signals that end a process by default and can be caught (kSignals:
// all but the faults a program's own code raises, such as SIGSEGV, and the real-time
// ones) still end the process, but first the file writer's temporaries are settled
// (temporary_files.h): a batch's files written whole are put in place, the rest removed,
// so a stopped run leaves only whole files: the ones it finished, and the old ones it had
// not yet replaced. The process then ends by the same signal, so its parent learns why (a
// shell shows 128 + the signal's number: 130, 143, 129), with a core dump where that
// signal's default action makes one. A signal the process ignores when this starts stays
// ignored (nohup, a background job, a program that would rather have EPIPE or EFBIG than
// SIGPIPE or SIGXFSZ). Where no thread can be started the signals keep their own action.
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
    // Ctrl+C, kill, a closed terminal, Ctrl+\, the three timers, the user's own two, a
    // reader gone, the CPU and file size limits (ulimit -t, -f), I/O ready, power failing.
    static constexpr std::array<int, 14> kSignals{SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGALRM,
                                                  SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2, SIGPIPE,
                                                  SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR};

    static void* Watch(void* self);

    int pipe_[2] = {-1, -1};   // the handler's signal numbers, read by the watcher; 0 stops it
    pthread_t watcher_ {};
    bool watching_ = false;
    std::array<struct sigaction, kSignals.size()> previous_ {};
    std::array<bool, kSignals.size()> installed_ {};
};
