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

void TimerTest::ticksEveryInterval()
{
    int ticks = 0;
    qint64 first = -1;
    QElapsedTimer clock;
    TTimer timer;
    timer.SetInterval(60);
    clock.start();
    timer.SetOnTimer([&] {
        if (ticks++ == 0)
            first = clock.elapsed();
    });
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 4, 10000);
    QVERIFY2(first >= 59, qPrintable(QString("first tick after %1 ms").arg(first)));
    QVERIFY(ticks <= clock.elapsed() / 59 + 1);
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

// A 20 s period, 1 s into it: unchanged, under 19 s remain; restarted, about 20 s. A
// loaded machine only makes the first wait longer, so neither reading can flake.
void TimerTest::settingRestartsOnlyOnChange()
{
    QFETCH(QString, change);
    QFETCH(bool, restarts);
    TTimer timer;
    timer.SetInterval(20000);
    timer.SetOnTimer([] {});
    QTest::qWait(1000);
    QVERIFY(timer.RemainingTime() <= 19000);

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
    if (restarts)
        QVERIFY2(remaining > 19500, qPrintable(QString::number(remaining)));
    else
        QVERIFY2(remaining >= 0 && remaining <= 19000, qPrintable(QString::number(remaining)));
}

// A handler that once takes 400 ms on a 40 ms timer misses ten periods. They do not pile
// up: after it returns at most one waiting tick comes at once, and the ones after it keep
// the interval, never a burst catching up on the missed ones. Once the timer is off, no
// missed tick arrives. (Load on the machine can only delay ticks, which these bounds
// allow.)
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

    int atOnce = 0;
    for (const qint64 start : starts.mid(1))
        atOnce += start < slowEnded + 39;
    QVERIFY2(atOnce <= 1, qPrintable(QString("%1 ticks within one interval of the slow one").arg(atOnce)));
    for (int i = 2; i < starts.size(); ++i)
        QVERIFY2(starts[i] - starts[i - 1] >= 39,
                 qPrintable(QString("tick %1 came %2 ms after the one before").arg(i).arg(starts[i] - starts[i - 1])));
    QTest::qWait(300);
    QCOMPARE(starts.size(), 6);
}

// A period longer than one wait may be (here shortened to 25 ms) still ticks once per
// period, never early.
void TimerTest::longPeriodsChainShorterWaits()
{
    int ticks = 0;
    qint64 first = -1;
    QElapsedTimer clock;
    TTimer timer(nullptr, 25);
    timer.SetInterval(130);
    clock.start();
    timer.SetOnTimer([&] {
        if (ticks++ == 0)
            first = clock.elapsed();
    });
    QVERIFY(timer.RemainingTime() > 100);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 10000);
    QVERIFY2(first >= 129, qPrintable(QString("first tick after %1 ms").arg(first)));
    QVERIFY(ticks <= clock.elapsed() / 129 + 1);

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
    timer.SetInterval(static_cast<uint32_t>(-1));   // 2^32 - 1 ms, about 49.7 days
    QCOMPARE(timer.Interval(), 0xFFFFFFFFu);
    QVERIFY(timer.RemainingTime() > 0xFFFFFFFFll - 60000);
    timer.SetInterval(static_cast<uint32_t>(-2147483647 - 1));   // 2^31 ms, just past one wait
    QVERIFY(timer.RemainingTime() > 0x80000000ll - 60000);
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
