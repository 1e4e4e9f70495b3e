#include "platform/signal_cleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/temporary_files.h"

namespace {

// The watcher needs next to no stack, and a small one fits under an address-space limit.
constexpr std::size_t kWatcherStack = 64 * 1024;

// Where the handler writes: a handler reaches nothing but process-wide state.
std::atomic<int> gSignalPipe{-1};

extern "C" void OnStopSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // Non-blocking: a pipe already full holds a signal to end by.
    [[maybe_unused]] const ssize_t written = write(gSignalPipe.load(), &number, 1);
    errno = saved;
}

[[noreturn]] void EndBy(int signalNumber)
{
    SettleTemporariesForEnd();
    signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);
    // Not reached: the signal's default action ends the process.
    _exit(128 + signalNumber);
}

} // namespace

SignalCleanup::SignalCleanup()
{
    if (pipe2(pipe_, O_CLOEXEC) != 0)
        return;
    fcntl(pipe_[1], F_SETFL, O_NONBLOCK);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kWatcherStack);
    watching_ = pthread_create(&watcher_, &attributes, &SignalCleanup::Watch, this) == 0;
    pthread_attr_destroy(&attributes);
    if (!watching_)
        return;
    gSignalPipe.store(pipe_[1]);

    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t k = 0; k < kSignals.size(); ++k) {
        if (sigaction(kSignals[k], nullptr, &previous_[k]) != 0 || previous_[k].sa_handler == SIG_IGN)
            continue;
        installed_[k] = sigaction(kSignals[k], &action, nullptr) == 0;
    }
}

SignalCleanup::~SignalCleanup()
{
    for (std::size_t k = 0; k < kSignals.size(); ++k) {
        if (installed_[k])
            sigaction(kSignals[k], &previous_[k], nullptr);
    }
    if (watching_) {
        // A signal already in the pipe comes before this and still ends the process.
        const unsigned char stop = 0;
        while (write(pipe_[1], &stop, 1) < 0 && (errno == EINTR || errno == EAGAIN)) {
        }
        pthread_join(watcher_, nullptr);
        gSignalPipe.store(-1);
    }
    for (const int end : pipe_) {
        if (end >= 0)
            close(end);
    }
}

void* SignalCleanup::Watch(void* self)
{
    const int from = static_cast<SignalCleanup*>(self)->pipe_[0];
    for (;;) {
        unsigned char number = 0;
        const ssize_t got = read(from, &number, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || number == 0)
            return nullptr;
        EndBy(number);
    }
}
