#pragma once
// A wake-up of the user-interface thread that any thread may give without touching Qt: a
// counter in the kernel (an eventfd) that the event loop watches. Qt's own cross-thread
// calls allocate on the calling thread and hand their events over through locks a checker
// built for this program cannot see; a write to a descriptor neither allocates nor fails,
// and its order against the read is one the checker follows.

#include <QObject>

#include <functional>

class QSocketNotifier;

class ThreadWakeUp : public QObject {
public:
    // Calls `woken` on this object's thread, in its event loop, after one or more Give
    // calls; std::system_error when the system refuses the counter.
    ThreadWakeUp(std::function<void()> woken, QObject* parent);
    ~ThreadWakeUp() override;
    ThreadWakeUp(const ThreadWakeUp&) = delete;
    ThreadWakeUp& operator=(const ThreadWakeUp&) = delete;

    // From any thread, while this lives. Wake-ups not yet handled are handled as one.
    void Give() const;

private:
    void Woken();

    std::function<void()> woken_;
    int counter_;
    QSocketNotifier* notifier_ = nullptr;
};
