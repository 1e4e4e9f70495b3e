// The window's timer: when it ticks, when a setting restarts its period, long periods,
// a refused timer and a handler slower than the interval.

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <QList>
#include <memory>
#include <thread>

#include "platform/errors.h"
#include "ui/ttimer.h"

class TimerTest : public QObject {
    Q_OBJECT

private slots:
    void silentUnlessEnabledWithIntervalAndHandler_data();
    void silentUnlessEnabledWithIntervalAndHandler();
    void ticksEveryInterval();
    void settingRestartsOnlyOnChange_data();
    void settingRestartsOnlyOnChange();
    void slowHandlerDoesNotQueueTicks();
    void longPeriodsChainShorterWaits();
    void negativeIntervalIsAPeriodOfDays();
    void refusedTimerRaises_data();
    void refusedTimerRaises();
};

void TimerTest::silentUnlessEnabledWithIntervalAndHandler_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<uint>("interval");
    QTest::addColumn<bool>("handler");
    QTest::newRow("interval 0") << true << 0u << true;
    QTest::newRow("disabled") << false << 20u << true;
    QTest::newRow("no handler") << true << 20u << false;
}

void TimerTest::silentUnlessEnabledWithIntervalAndHandler()
{
    QFETCH(bool, enabled);
    QFETCH(uint, interval);
    QFETCH(bool, handler);
    int ticks = 0;
    TTimer timer;
    timer.SetEnabled(false);
    timer.SetInterval(interval);
    if (handler)
        timer.SetOnTimer([&] { ++ticks; });
    timer.SetEnabled(enabled);
    QTest::qWait(400);
    QCOMPARE(ticks, 0);
    QCOMPARE(timer.RemainingTime(), -1);
}

// The k-th tick comes no earlier than k intervals after the start, however late the ones
// before it came: never early, never a burst. (The clocks read whole milliseconds, hence
// the one of slack.)
void TimerTest::ticksEveryInterval()
{
    QList<qint64> starts;
    QElapsedTimer clock;
    TTimer timer;
    timer.SetInterval(60);
    clock.start();
    timer.SetOnTimer([&] { starts.append(clock.elapsed()); });
    QTRY_VERIFY_WITH_TIMEOUT(starts.size() >= 4, 20000);
    for (int k = 1; k <= starts.size(); ++k)
        QVERIFY2(starts[k - 1] >= k * 60 - 1,
                 qPrintable(QString("tick %1 came after %2 ms").arg(k).arg(starts[k - 1])));
}

void TimerTest::settingRestartsOnlyOnChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("same interval") << "same interval" << false;
    QTest::newRow("same enabled") << "same enabled" << false;
    QTest::newRow("other interval") << "other interval" << true;
    QTest::newRow("off and on") << "off and on" << true;
}

// A 20 s period, 1 s into it: unchanged, under 19 s remain; restarted, the whole period
// but for the moments the change itself took. Load only lengthens the first wait and
// those moments, which both bounds allow.
void TimerTest::settingRestartsOnlyOnChange()
{
    QFETCH(QString, change);
    QFETCH(bool, restarts);
    TTimer timer;
    timer.SetInterval(20000);
    timer.SetOnTimer([] {});
    QTest::qWait(1000);
    QVERIFY(timer.RemainingTime() <= 19000);

    QElapsedTimer changing;
    changing.start();
    if (change == "same interval")
        timer.SetInterval(20000);
    else if (change == "same enabled")
        timer.SetEnabled(true);
    else if (change == "other interval")
        timer.SetInterval(20001);
    else {
        timer.SetEnabled(false);
        QCOMPARE(timer.RemainingTime(), -1);
        timer.SetEnabled(true);
    }
    const qint64 remaining = timer.RemainingTime();
    const qint64 took = changing.elapsed();
    if (restarts)
        QVERIFY2(remaining >= 20000 - took - 1, qPrintable(QString("%1 ms left, %2 ms taken").arg(remaining).arg(took)));
    else
        QVERIFY2(remaining >= 0 && remaining <= 19000, qPrintable(QString::number(remaining)));
}

// A handler that once takes 400 ms on a 40 ms timer misses ten periods. They do not pile
// up: after it returns at most one waiting tick comes at once, and each one after it keeps
// to a schedule that starts afresh there: the k-th after the waiting one comes no earlier
// than k intervals after the slow handler ended, however late the ones before it came.
// Once the timer is off, no missed tick arrives. Load on the machine only delays ticks,
// which none of this forbids.
void TimerTest::slowHandlerDoesNotQueueTicks()
{
    QList<qint64> starts;
    qint64 slowEnded = -1;
    QElapsedTimer clock;
    TTimer timer;
    timer.SetInterval(40);
    clock.start();
    timer.SetOnTimer([&] {
        starts.append(clock.elapsed());
        if (starts.size() == 1) {
            QThread::msleep(400);
            slowEnded = clock.elapsed();
        }
        if (starts.size() == 6)
            timer.SetEnabled(false);
    });
    QTRY_VERIFY_WITH_TIMEOUT(starts.size() == 6, 20000);

    QVERIFY2(starts[0] >= 39, qPrintable(QString("the first tick came after %1 ms").arg(starts[0])));
    for (int i = 1; i < starts.size(); ++i)
        QVERIFY2(starts[i] >= slowEnded + (i - 1) * 40 - 1,
                 qPrintable(QString("tick %1 came %2 ms after the slow one ended").arg(i).arg(starts[i] - slowEnded)));
    QTest::qWait(300);
    QCOMPARE(starts.size(), 6);
    QCOMPARE(timer.RemainingTime(), -1);
}

// A period longer than one wait may be (here shortened to 25 ms) still ticks once per
// period, never early: the k-th tick comes no earlier than k periods after the start.
// (Each deadline is counted from a clock read in whole milliseconds: a millisecond of
// slack a tick.)
void TimerTest::longPeriodsChainShorterWaits()
{
    QList<qint64> starts;
    QElapsedTimer clock;
    TTimer timer(nullptr, 25);
    timer.SetInterval(130);
    clock.start();
    timer.SetOnTimer([&] { starts.append(clock.elapsed()); });
    const qint64 remaining = timer.RemainingTime();
    QVERIFY2(remaining >= 130 - clock.elapsed() - 1 && remaining <= 130, qPrintable(QString::number(remaining)));
    QTRY_VERIFY_WITH_TIMEOUT(starts.size() >= 3, 20000);
    for (int k = 1; k <= starts.size(); ++k)
        QVERIFY2(starts[k - 1] >= k * 130 - k,
                 qPrintable(QString("tick %1 came after %2 ms").arg(k).arg(starts[k - 1])));

    // The same interval again leaves the deadline where it was.
    const qint64 before = timer.RemainingTime();
    timer.SetInterval(130);
    QVERIFY(timer.RemainingTime() <= before);
}

void TimerTest::negativeIntervalIsAPeriodOfDays()
{
    int ticks = 0;
    TTimer timer;
    timer.SetOnTimer([&] { ++ticks; });
    QElapsedTimer clock;
    clock.start();
    timer.SetInterval(static_cast<uint32_t>(-1));   // 2^32 - 1 ms, about 49.7 days
    QCOMPARE(timer.Interval(), 0xFFFFFFFFu);
    QVERIFY(timer.RemainingTime() >= 0xFFFFFFFFll - clock.elapsed() - 1);
    clock.start();
    timer.SetInterval(static_cast<uint32_t>(-2147483647 - 1));   // 2^31 ms, just past one wait
    QVERIFY(timer.RemainingTime() >= 0x80000000ll - clock.elapsed() - 1);
    QTest::qWait(300);
    QCOMPARE(ticks, 0);
}

void TimerTest::refusedTimerRaises_data()
{
    QTest::addColumn<qint64>("longestWait");
    QTest::newRow("one wait") << qint64{TTimer::kLongestWait};
    QTest::newRow("chained waits") << qint64{10};
}

// A thread without an event loop has no timers to give.
void TimerTest::refusedTimerRaises()
{
    QFETCH(qint64, longestWait);
    QString message;
    bool enabled = false;
    QTest::ignoreMessage(QtWarningMsg, "QObject::startTimer: Timers can only be used with threads started with QThread");
    std::thread worker([&] {
        TTimer timer(nullptr, longestWait);
        timer.SetEnabled(false);
        timer.SetInterval(100);
        timer.SetOnTimer([] {});
        try {
            timer.SetEnabled(true);
        } catch (const TimerUnavailable& e) {
            message = e.what();
        }
        enabled = timer.Enabled();
        if (timer.RemainingTime() != -1)
            message += " (yet running)";
    });
    worker.join();
    QCOMPARE(message, QString("Not enough timers available"));
    QVERIFY(enabled);
}

QTEST_MAIN(TimerTest)
#include "ui_timer_test.moc"
