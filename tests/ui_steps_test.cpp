// The window's steps on their own thread, held at a gate the test opens: what a step
// reads, what waits while it runs, what the screen shows meanwhile, and closing. Pictures
// are compared with the library's own session of the same dance, run on this thread.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

#include "gate.h"
#include "picture/dance_session.h"
#include "picture_qt/image_surface.h"
#include "simulation/dance_options.h"
#include "simulation/random_source.h"
#include "ui/Unit1.h"
#include "ui/timage.h"
#include "ui/ttimer.h"
#include "ui_support.h"

namespace {

// The library's session beside the window's, from the program's start-up state.
struct LibrarySession {
    RandomSource random;
    ImageSurface surface;
    DanceSession session{random, surface};
    DanceOptions options;

    void Lines(const DanceFields& dance)
    {
        LinesFields fields;
        fields.dance = dance;
        session.Lines(fields, options);
    }
    void Tick() { session.Tick(options); }
    QImage Picture() const { return surface.Image(); }
};

} // namespace

class StepsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void optionsChangedDuringATickTakeEffectAtTheNext_data();
    void optionsChangedDuringATickTakeEffectAtTheNext();
    void linesPressedDuringATickFollowsIt_data();
    void linesPressedDuringATickFollowsIt();
    void ticksDuringATickWaitAsOne();
    void waitingStepsRunInTheOrderTheyCame_data();
    void waitingStepsRunInTheOrderTheyCame();
    void linesFailingBehindATicksBoxIsShownWhenItCloses();
    void closingDuringATickDoesNotWaitForIt();

private:
    // Lines with Interval 0, so that no tick comes but the test's own; then every later
    // step stops at the gate until the test opens it.
    void LinesThenHoldSteps()
    {
        form->eInterval->setText(QStringLiteral("0"));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        form->Settle();
        QCOMPARE(BoxText(), QString());
        form->beforeEachStep = [this] { gate->Pass(); };
    }
    // A tick started and held at the gate.
    void HeldTick()
    {
        form->chaosTimerTimer();
        QVERIFY(form->StepBusy());
        gate->WaitForArrivals(1);
    }
    QImage Shown() const
    {
        return form->grab(form->Image1->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<Gate> gate;
    std::unique_ptr<TForm1> form;
};

void StepsTest::init()
{
    gate = std::make_unique<Gate>();
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void StepsTest::cleanup()
{
    // A step the test left held ends before the window goes.
    gate->Open();
    form.reset();
    QVERIFY(CloseBoxes());
}

void StepsTest::optionsChangedDuringATickTakeEffectAtTheNext_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("length");   // long enough for strokes to reach the edge
    QTest::newRow("White") << "White" << "5";
    QTest::newRow("Boundaries") << "Boundaries" << "60";
    QTest::newRow("Circular") << "Circular" << "5";
    QTest::newRow("Fade factor") << "Fade factor" << "5";
}

// The option is changed while the tick runs: that tick paints as if nothing had changed,
// the next one with the change.
void StepsTest::optionsChangedDuringATickTakeEffectAtTheNext()
{
    QFETCH(QString, option);
    QFETCH(QString, length);
    form->eMaxLength->setText(length);
    LinesThenHoldSteps();
    LibrarySession library;
    library.Lines({"1", "5", length.toStdString(), "0.75"});

    HeldTick();
    if (option == "White")
        form->CBWhite->setChecked(true);
    else if (option == "Boundaries")
        form->CBBoundaries->setChecked(true);
    else if (option == "Circular")
        form->CBCircular->setChecked(true);
    else
        form->eFadeFactor->setText(QStringLiteral("1.25"));
    gate->Open();
    form->Settle();
    library.Tick();
    QCOMPARE(form->Image1->Picture(), library.Picture());

    form->chaosTimerTimer();
    form->Settle();
    library.options.white = option == "White";
    library.options.boundaries = option == "Boundaries";
    library.options.circular = option == "Circular";
    if (option == "Fade factor")
        library.options.fadeFactor = "1.25";
    LibrarySession unchanged;
    unchanged.Lines({"1", "5", length.toStdString(), "0.75"});
    unchanged.Tick();
    unchanged.Tick();
    library.Tick();
    QCOMPARE(form->Image1->Picture(), library.Picture());
    QVERIFY(library.Picture() != unchanged.Picture());
    QCOMPARE(BoxText(), QString());
}

void StepsTest::linesPressedDuringATickFollowsIt_data()
{
    QTest::addColumn<QStringList>("presses");   // N worms at each press
    QTest::newRow("one press") << QStringList{"3"};
    QTest::newRow("two presses: the latest waits") << QStringList{"3", "4"};
}

// Lines pressed while a tick runs waits for it, with the fields as they were pressed;
// meanwhile the window shows the last whole picture.
void StepsTest::linesPressedDuringATickFollowsIt()
{
    QFETCH(QStringList, presses);
    LinesThenHoldSteps();
    const QImage before = Shown();
    QStringList ended;
    connect(form.get(), &TForm1::TickEnded, this, [&] { ended.append("tick"); });
    connect(form.get(), &TForm1::LinesEnded, this, [&] { ended.append("lines"); });

    HeldTick();
    for (const QString& worms : presses) {
        form->eNWorms->setText(worms);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
    }
    // Read when pressed, not when the press is handled.
    form->eNWorms->setText(QStringLiteral("x"));
    QVERIFY(form->StepBusy());
    QCOMPARE(Shown(), before);
    // The event loop runs on; the held tick and the press wait.
    QTest::qWait(50);
    QVERIFY(ended.isEmpty());
    QCOMPARE(Shown(), before);

    gate->Open();
    form->Settle();
    QCOMPARE(ended, (QStringList{"tick", "lines"}));
    QCOMPARE(BoxText(), QString());
    QCOMPARE(form->wormDance()->nWorms, presses.last().toInt());

    LibrarySession library;
    library.Lines({"1", "5", "5", "0.75"});
    library.Tick();
    library.Lines({presses.last().toStdString(), "5", "5", "0.75"});
    QCOMPARE(form->Image1->Picture(), library.Picture());
    QCOMPARE(Shown(), library.Picture());
}

// The timer goes on while a tick is held; its ticks wait as one, run after the held one.
void StepsTest::ticksDuringATickWaitAsOne()
{
    form->eInterval->setText(QStringLiteral("1"));
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    form->Settle();
    QVERIFY(form->chaosTimer->Enabled());
    int timerTicks = 0;
    const std::function<void()> handler = form->chaosTimer->OnTimer();
    form->chaosTimer->SetOnTimer([&timerTicks, handler] {
        ++timerTicks;
        handler();
    });
    form->beforeEachStep = [this] { gate->Pass(); };
    QSignalSpy ticks(form.get(), &TForm1::TickEnded);

    QVERIFY(QTest::qWaitFor([&] { return timerTicks >= 10; }, 20000));
    form->chaosTimer->SetEnabled(false);
    QCOMPARE(gate->Arrived(), 1);
    QVERIFY(ticks.isEmpty());
    gate->Open();
    form->Settle();
    QCOMPARE(ticks.count(), 2);

    LibrarySession library;
    library.Lines({"1", "5", "5", "0.75"});
    library.Tick();
    library.Tick();
    QCOMPARE(form->Image1->Picture(), library.Picture());
}

void StepsTest::waitingStepsRunInTheOrderTheyCame_data()
{
    QTest::addColumn<QStringList>("arrivals");   // "tick", or "lines N" (N worms)
    QTest::addColumn<QStringList>("ended");      // after the held tick's end
    QTest::addColumn<int>("worms");              // of the dance at the end
    QTest::newRow("Lines, then a tick") << QStringList{"lines 3", "tick"} << QStringList{"lines", "tick"} << 3;
    QTest::newRow("a tick, then Lines") << QStringList{"tick", "lines 3"} << QStringList{"tick", "lines"} << 3;
    QTest::newRow("ticks wait as one") << QStringList{"tick", "tick", "tick"} << QStringList{"tick"} << 1;
    QTest::newRow("the latest press, in the first one's place")
        << QStringList{"lines 3", "tick", "lines 4", "tick"} << QStringList{"lines", "tick"} << 4;
}

// Ticks and presses that come while a tick is held; the timer's setting stays as it is
// (Interval 0), so no waiting tick is dropped.
void StepsTest::waitingStepsRunInTheOrderTheyCame()
{
    QFETCH(QStringList, arrivals);
    QFETCH(QStringList, ended);
    QFETCH(int, worms);
    LinesThenHoldSteps();
    HeldTick();
    QStringList order;
    connect(form.get(), &TForm1::TickEnded, this, [&] { order.append("tick"); });
    connect(form.get(), &TForm1::LinesEnded, this, [&] { order.append("lines"); });
    for (const QString& arrival : arrivals) {
        if (arrival == "tick") {
            form->chaosTimerTimer();
        } else {
            form->eNWorms->setText(arrival.mid(6));
            form->Button1Click();
        }
    }
    gate->Open();
    form->Settle();
    QCOMPARE(order, QStringList{"tick"} + ended);
    QCOMPARE(form->wormDance()->nWorms, worms);
    QCOMPARE(BoxText(), QString());
}

// While a tick runs, the timer leaves a tick waiting and Lines is pressed with N worms
// unreadable. The waiting tick fails (Fade factor "x") and opens its box; the press is
// handled next and fails too, while that box is open: its message shows once the box is
// closed, one box at a time.
void StepsTest::linesFailingBehindATicksBoxIsShownWhenItCloses()
{
    LinesThenHoldSteps();
    HeldTick();
    form->eFadeFactor->setText(QStringLiteral("x"));
    form->chaosTimerTimer();
    form->eNWorms->setText(QStringLiteral("1O"));
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QSignalSpy lines(form.get(), &TForm1::LinesEnded);
    gate->Open();
    form->Settle();
    QCOMPARE(lines.count(), 1);
    QCOMPARE(VisibleBoxes(), 1);
    QCOMPARE(BoxText(), QStringLiteral("'x' is not a valid floating point value."));

    ErrorDisplay::OpenBox()->OkButton()->click();
    QVERIFY(QTest::qWaitFor([] { return VisibleBoxes() == 1; }, 5000));
    QCOMPARE(BoxText(), QStringLiteral("'1O' is not a valid integer value."));
}

// Closing hides the window at once, the held tick still running; the window, kept here,
// handles the tick's end once it is let go.
void StepsTest::closingDuringATickDoesNotWaitForIt()
{
    LinesThenHoldSteps();
    QSignalSpy ticks(form.get(), &TForm1::TickEnded);
    HeldTick();
    QVERIFY(form->close());
    QVERIFY(!form->isVisible());
    QVERIFY(form->StepBusy());
    QVERIFY(ticks.isEmpty());
    gate->Open();
    QVERIFY(ticks.wait(10000));
    QVERIFY(!form->StepBusy());
}

QTEST_MAIN(StepsTest)
#include "ui_steps_test.moc"
