#include "ui/thread_wake_up.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

#include <sys/eventfd.h>
#include <unistd.h>

ThreadWakeUp::ThreadWakeUp(std::function<void()> woken, QObject* parent)
    : QObject(parent), woken_(std::move(woken)), counter_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (counter_ < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    notifier_ = new QSocketNotifier(counter_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Woken(); });
}

ThreadWakeUp::~ThreadWakeUp()
{
    delete notifier_;   // stops watching before the descriptor goes
    close(counter_);
}

void ThreadWakeUp::Give() const
{
    const std::uint64_t one = 1;
    // Fails only when interrupted, or with the counter near 2^64 unread wake-ups.
    while (write(counter_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void ThreadWakeUp::Woken()
{
    std::uint64_t given = 0;
    // Empties the counter; a Give after this wakes again.
    while (read(counter_, &given, sizeof given) < 0 && errno == EINTR) {
    }
    woken_();
}
