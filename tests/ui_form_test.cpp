// The main window driven as a user drives it, on the offscreen platform: its start, its
// layout, Lines and the timer's ticks, the live options and the error box. Pictures are
// compared pixel for pixel with the library's own run of the same dance and with the PNG
// wormdance-render writes.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>
#include <new>

#include "picture_qt/image_surface.h"
#include "picture/dance_run.h"
#include "platform/app_title.h"
#include "platform/errors.h"
#include "simulation/dance_setup.h"
#include "simulation/live_options.h"
#include "simulation/random_source.h"
#include "ui/Unit1.h"
#include "ui_support.h"
#include "ui/error_display.h"
#include "ui/timage.h"
#include "ui/ttimer.h"

Q_DECLARE_METATYPE(std::function<void()>)

namespace {

// The library's own run of a dance, beside the window's: options and a random source of
// its own, swapped in only while it works, so the two runs can be interleaved.
class LibraryRun {
public:
    LibraryRun(uint32_t randomState, const DanceFields& fields) : random_(randomState)
    {
        const Use use(*this);
        dance_ = BuildDance(fields, surface_);
        FirstGeneration(*dance_, surface_);
    }
    void Tick()
    {
        const Use use(*this);
        ::Tick(*dance_, surface_);
    }
    QImage Picture() const { return surface_.Image(); }

    FixedOptions options;

private:
    struct Use {
        explicit Use(LibraryRun& run) : run(run), outer(&CurrentOptions()), outerRandom(gRandomState)
        {
            InstallOptions(&run.options);
            gRandomState = run.random_;
        }
        ~Use()
        {
            run.random_ = gRandomState;
            gRandomState = outerRandom;
            InstallOptions(outer);
        }
        LibraryRun& run;
        LiveOptions* outer;
        uint32_t outerRandom;
    };

    uint32_t random_;
    ImageSurface surface_;
    std::unique_ptr<cWormDance> dance_;
};

// The picture wormdance-render writes for the default dance after `ticks` ticks.
QImage RendererPicture(int ticks)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("picture.png"));
    QProcess renderer;
    renderer.start(QStringLiteral(WORMDANCE_RENDER_PATH),
                   {QStringLiteral("--ticks"), QString::number(ticks), png});
    if (!renderer.waitForFinished(60000) || renderer.exitCode() != 0)
        return {};
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

uint32_t Rgb(int red, int green, int blue)
{
    return qRgb(red, green, blue);
}

} // namespace

class FormTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithNoDanceAndTheTimerStopped();
    void layout_data();
    void layout();
    void linesWithDefaultsPaintsTheLibrarysAndTheRenderersPicture();
    void oneRunStopsARunningTimer();
    void linesRestartsThePeriodOnlyForANewInterval_data();
    void linesRestartsThePeriodOnlyForANewInterval();
    void intervalZeroPaintsOnceAndNeverTicks();
    void unreadableIntervalLeavesTheTimerAsItWas_data();
    void unreadableIntervalLeavesTheTimerAsItWas();
    void fieldsAreReadInOrder_data();
    void fieldsAreReadInOrder();
    void failedLinesKeepsTheOldDanceRunning_data();
    void failedLinesKeepsTheOldDanceRunning();
    void lengthZeroKeepsTheNewDance();
    void failingTicksKeepTheTimerGoingBehindOneBox_data();
    void failingTicksKeepTheTimerGoingBehindOneBox();
    void liveOptionChangesTheNextTick_data();
    void liveOptionChangesTheNextTick();
    void errorBoxIsTheApplicationsModalErrorBox();
    void errorsEscapingAHandlerAreShown_data();
    void errorsEscapingAHandlerAreShown();

private:
    // The picture as the window shows it.
    QImage Shown() const
    {
        return form->grab(form->Image1->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    void ClickLines() { QTest::mouseClick(form->Button1, Qt::LeftButton); }
    DanceFields Fields() const
    {
        return {form->eNWorms->text().toStdString(), form->eSide->text().toStdString(),
                form->eMaxLength->text().toStdString(), form->eRcRange->text().toStdString()};
    }
    // Waits until the timer has ticked a generation (every generation draws).
    bool Ticked()
    {
        const uint32_t before = gRandomState;
        return QTest::qWaitFor([&] { return gRandomState != before; }, 10000);
    }
    // Waits long enough for eight ticks of 50 ms; true if none came.
    bool NoTick()
    {
        const uint32_t before = gRandomState;
        QTest::qWait(400);
        return gRandomState == before;
    }

    std::unique_ptr<TForm1> form;
};

void FormTest::init()
{
    gRandomState = kStartupRandomState;
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void FormTest::cleanup()
{
    form.reset();
    QVERIFY(CloseBoxes());
}

void FormTest::startsWithNoDanceAndTheTimerStopped()
{
    QCOMPARE(form->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(form->size(), QSize(910, 576));
    QVERIFY(form->windowIcon().availableSizes().contains(QSize(32, 32)));
    QVERIFY(!form->wormDance);
    QVERIFY(!form->chaosTimer->Enabled());
    QCOMPARE(form->chaosTimer->Interval(), 50u);
    QCOMPARE(&CurrentOptions(), static_cast<LiveOptions*>(form.get()));

    // The picture area shows the window's background until the first Lines.
    QVERIFY(form->Image1->Picture().isNull());
    QImage background(553, 553, QImage::Format_RGB32);
    background.fill(form->palette().color(QPalette::Window));
    QCOMPARE(Shown(), background);

    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->Button1));
}

void FormTest::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("designed");
    QTest::addColumn<QString>("text");
    QTest::newRow("Label1") << "Label1" << QRect(832, 16, 33, 13) << "Length";
    QTest::newRow("Label2") << "Label2" << QRect(832, 72, 43, 13) << "Pixel size";
    QTest::newRow("Image1") << "Image1" << QRect(16, 16, 553, 553) << "";
    QTest::newRow("rcRangeLabel") << "rcRangeLabel" << QRect(832, 128, 38, 13) << "* lastVal";
    QTest::newRow("Label3") << "Label3" << QRect(832, 184, 35, 13) << "Interval";
    QTest::newRow("Label4") << "Label4" << QRect(832, 240, 41, 13) << "N worms";
    QTest::newRow("Label5") << "Label5" << QRect(832, 296, 54, 13) << "Fade factor";
    QTest::newRow("Button1") << "Button1" << QRect(832, 544, 75, 25) << "Lines";
    QTest::newRow("eMaxLength") << "eMaxLength" << QRect(832, 40, 57, 21) << "5";
    QTest::newRow("eSide") << "eSide" << QRect(832, 96, 57, 21) << "5";
    QTest::newRow("eRcRange") << "eRcRange" << QRect(832, 152, 57, 21) << "0.75";
    QTest::newRow("eInterval") << "eInterval" << QRect(832, 208, 57, 21) << "50";
    QTest::newRow("eNWorms") << "eNWorms" << QRect(832, 264, 57, 21) << "1";
    QTest::newRow("CBWhite") << "CBWhite" << QRect(832, 440, 73, 17) << "White";
    QTest::newRow("CBBoundaries") << "CBBoundaries" << QRect(832, 464, 73, 17) << "Boundaries";
    QTest::newRow("CBWormhate") << "CBWormhate" << QRect(832, 488, 73, 17) << "Wormhate";
    QTest::newRow("eFadeFactor") << "eFadeFactor" << QRect(832, 320, 57, 21) << "1.5";
    QTest::newRow("CBCircular") << "CBCircular" << QRect(832, 416, 81, 17) << "Circular";
    QTest::newRow("CBSingle") << "CBSingle" << QRect(832, 392, 57, 17) << "1 run";
}

// Every control where it was designed, with its text, unchecked, and staying put when the
// window is resized. Captions may widen their control to fit this font, within the window.
void FormTest::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, designed);
    QFETCH(QString, text);
    const std::map<QString, QWidget*> controls = {
        {"Label1", form->Label1}, {"Label2", form->Label2}, {"Image1", form->Image1},
        {"rcRangeLabel", form->rcRangeLabel}, {"Label3", form->Label3}, {"Label4", form->Label4},
        {"Label5", form->Label5}, {"Button1", form->Button1}, {"eMaxLength", form->eMaxLength},
        {"eSide", form->eSide}, {"eRcRange", form->eRcRange}, {"eInterval", form->eInterval},
        {"eNWorms", form->eNWorms}, {"CBWhite", form->CBWhite}, {"CBBoundaries", form->CBBoundaries},
        {"CBWormhate", form->CBWormhate}, {"eFadeFactor", form->eFadeFactor},
        {"CBCircular", form->CBCircular}, {"CBSingle", form->CBSingle}};
    QWidget* control = controls.at(name);
    QCOMPARE(control->parentWidget(), static_cast<QWidget*>(form.get()));

    for (const QSize size : {QSize(910, 576), QSize(1200, 800), QSize(400, 300)}) {
        form->resize(size);
        QCoreApplication::processEvents();
        const QRect placed = control->geometry();
        QCOMPARE(placed.topLeft(), designed.topLeft());
        QCOMPARE(placed.height(), designed.height());
        if (qobject_cast<QLabel*>(control) || qobject_cast<QCheckBox*>(control)) {
            QVERIFY(placed.width() >= designed.width());
            QVERIFY(placed.width() == designed.width() || placed.right() < 910);
            QVERIFY2(placed.width() >= control->sizeHint().width() || placed.right() == 909,
                     "caption cut off");
        } else {
            QCOMPARE(placed.width(), designed.width());
        }
    }

    if (auto* label = qobject_cast<QLabel*>(control))
        QCOMPARE(label->text(), text);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        QCOMPARE(edit->text(), text);
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        QCOMPARE(box->text(), text);
        QVERIFY(!box->isChecked());
    }
    if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), text);

    if (name == "Button1") {
        // The tab order, from the Lines button round the fields and check boxes.
        const QList<QWidget*> expected = {form->Button1, form->eMaxLength, form->eSide,
                                          form->eRcRange, form->eInterval, form->eNWorms,
                                          form->CBWhite, form->CBBoundaries, form->CBWormhate,
                                          form->eFadeFactor, form->CBCircular, form->CBSingle};
        QList<QWidget*> order = {form->Button1};
        for (QWidget* w = form->Button1->nextInFocusChain(); w != form->Button1; w = w->nextInFocusChain()) {
            if (w->focusPolicy() & Qt::TabFocus)
                order.append(w);
        }
        QCOMPARE(order, expected);
    }
}

void FormTest::linesWithDefaultsPaintsTheLibrarysAndTheRenderersPicture()
{
    ClickLines();
    // No event has been handled since the click, so no tick has come yet.
    const QImage first = Shown();
    QVERIFY(form->chaosTimer->Enabled());
    QCOMPARE(form->chaosTimer->Interval(), 50u);
    QCOMPARE(form->wormDance->nWorms, 1);
    QCOMPARE(form->wormDance->rows, 110);

    // The tree's start cell holds 1.0; the strip no cell covers stays white.
    QCOMPARE(first.pixel(55 * 5 + 2, 55 * 5 + 2), Rgb(178, 255, 102));
    QCOMPARE(first.pixel(552, 100), Rgb(255, 255, 255));
    QCOMPARE(first.pixel(100, 550), Rgb(255, 255, 255));

    QList<QImage> shown = {first};
    for (int tick = 1; tick <= 3; ++tick) {
        form->chaosTimerTimer();
        shown.append(Shown());
    }
    QCOMPARE(form->Image1->Picture(), shown.last());

    LibraryRun library(kStartupRandomState, DanceFields{});
    QCOMPARE(shown[0], library.Picture());
    for (int tick = 1; tick <= 3; ++tick) {
        library.Tick();
        QCOMPARE(shown[tick], library.Picture());
    }
    QVERIFY(shown[3] != shown[0]);

    QCOMPARE(shown[0], RendererPicture(0));
    QCOMPARE(shown[3], RendererPicture(3));

    // And the timer ticks by itself.
    QVERIFY(Ticked());
    QVERIFY(Shown() != shown[3]);
}

void FormTest::oneRunStopsARunningTimer()
{
    ClickLines();
    QVERIFY(Ticked());
    form->CBSingle->setChecked(true);
    const uint32_t start = gRandomState;
    ClickLines();
    QVERIFY(!form->chaosTimer->Enabled());
    QCOMPARE(Shown(), LibraryRun(start, Fields()).Picture());
    const QImage painted = Shown();
    QVERIFY(NoTick());
    QCOMPARE(Shown(), painted);
}

void FormTest::linesRestartsThePeriodOnlyForANewInterval_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("unchanged") << "20000" << false;
    QTest::newRow("changed") << "20001" << true;
}

// A 20 s period, 1 s into it, when Lines is pressed again.
void FormTest::linesRestartsThePeriodOnlyForANewInterval()
{
    QFETCH(QString, interval);
    QFETCH(bool, restarts);
    form->eInterval->setText(QStringLiteral("20000"));
    ClickLines();
    QTest::qWait(1000);
    form->eInterval->setText(interval);
    ClickLines();
    QVERIFY(form->chaosTimer->Enabled());
    const qint64 remaining = form->chaosTimer->RemainingTime();
    QVERIFY2(restarts ? remaining > 19500 : remaining <= 19000, qPrintable(QString::number(remaining)));
}

void FormTest::intervalZeroPaintsOnceAndNeverTicks()
{
    form->eInterval->setText(QStringLiteral("0"));
    ClickLines();
    QCOMPARE(Shown(), LibraryRun(kStartupRandomState, Fields()).Picture());
    QCOMPARE(form->chaosTimer->Interval(), 0u);
    QVERIFY(form->chaosTimer->Enabled());
    QVERIFY(NoTick());
}

void FormTest::unreadableIntervalLeavesTheTimerAsItWas_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("running") << true;
    QTest::newRow("stopped by 1 run") << false;
}

// The new dance is built and painted; then the Interval fails, so neither it nor "1 run"
// (flipped here to show it is not read) changes the timer.
void FormTest::unreadableIntervalLeavesTheTimerAsItWas()
{
    QFETCH(bool, running);
    form->CBSingle->setChecked(!running);
    ClickLines();
    QCOMPARE(form->chaosTimer->Enabled(), running);

    form->CBSingle->setChecked(running);
    form->eInterval->setText(QStringLiteral("12x"));
    const uint32_t start = gRandomState;
    ClickLines();
    QCOMPARE(Shown(), LibraryRun(start, Fields()).Picture());
    QCOMPARE(BoxText(), QStringLiteral("'12x' is not a valid integer value."));
    QCOMPARE(form->chaosTimer->Interval(), 50u);
    QCOMPARE(form->chaosTimer->Enabled(), running);
    // Behind the box the dance goes on, or stays still.
    QCOMPARE(running ? Ticked() : NoTick(), true);
}

void FormTest::fieldsAreReadInOrder_data()
{
    QTest::addColumn<QString>("nWorms");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("lastVal");
    QTest::addColumn<int>("worms");   // of the dance built, when no message is expected
    QTest::addColumn<QString>("message");
    QTest::newRow("$10 is 16") << "$10" << "5" << "5" << "0.75" << 16 << "";
    QTest::newRow("0x10 is 16") << "0x10" << "5" << "5" << "0.75" << 16 << "";
    QTest::newRow("leading blank") << " 3" << "5" << "5" << "0.75" << 3 << "";
    QTest::newRow("lone point") << "1" << "5" << "5" << "." << 1 << "";
    QTest::newRow("trailing blank") << "3 " << "5" << "5" << "0.75" << 0
                                    << "'3 ' is not a valid integer value.";
    QTest::newRow("N worms first") << "two" << "x" << "y" << "z" << 0
                                   << "'two' is not a valid integer value.";
    QTest::newRow("then Pixel size") << "1" << "x" << "y" << "z" << 0
                                     << "'x' is not a valid integer value.";
    QTest::newRow("then Length") << "1" << "5" << "y" << "z" << 0
                                 << "'y' is not a valid integer value.";
    QTest::newRow("then * lastVal") << "1" << "5" << "5" << "0,75" << 0
                                    << "'0,75' is not a valid floating point value.";
}

void FormTest::fieldsAreReadInOrder()
{
    QFETCH(QString, nWorms);
    QFETCH(QString, side);
    QFETCH(QString, length);
    QFETCH(QString, lastVal);
    QFETCH(int, worms);
    QFETCH(QString, message);
    form->eNWorms->setText(nWorms);
    form->eSide->setText(side);
    form->eMaxLength->setText(length);
    form->eRcRange->setText(lastVal);
    ClickLines();
    QCOMPARE(BoxText(), message);
    if (message.isEmpty()) {
        QVERIFY(form->wormDance);
        QCOMPARE(form->wormDance->nWorms, worms);
        QCOMPARE(Shown(), LibraryRun(kStartupRandomState, Fields()).Picture());
    } else {
        QVERIFY(!form->wormDance);
        QCOMPARE(gRandomState, kStartupRandomState);
        QVERIFY(!form->chaosTimer->Enabled());
    }
}

void FormTest::failedLinesKeepsTheOldDanceRunning_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");   // the box's text starts with it
    QTest::newRow("letters") << "N worms" << "x" << "'x' is not a valid integer value.";
    QTest::newRow("Pixel size 0") << "Pixel size" << "0" << "Division by zero.";
    QTest::newRow("* lastVal beyond single") << "* lastVal" << "1e39" << "Floating point overflow.";
    QTest::newRow("N worms below 0") << "N worms" << "-1" << "N worms";
    QTest::newRow("Pixel size below 0") << "Pixel size" << "-5" << "Pixel size";
    QTest::newRow("Pixel size beyond the picture") << "Pixel size" << "554" << "Pixel size";
    QTest::newRow("too many worms") << "N worms" << "2000000000"
                                    << "Not enough memory for 2000000000 worms";
}

void FormTest::failedLinesKeepsTheOldDanceRunning()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    ClickLines();
    const cWormDance* old = form->wormDance.get();
    QVERIFY(Ticked());

    const std::map<QString, QLineEdit*> fields = {
        {"N worms", form->eNWorms}, {"Pixel size", form->eSide}, {"* lastVal", form->eRcRange}};
    fields.at(field)->setText(text);
    ClickLines();
    QVERIFY2(BoxText().startsWith(message), qPrintable(BoxText()));
    QCOMPARE(form->wormDance.get(), old);
    QVERIFY(form->chaosTimer->Enabled());
    QCOMPARE(form->chaosTimer->Interval(), 50u);
    const QImage before = Shown();
    QVERIFY(Ticked());
    QVERIFY(Shown() != before);
}

// Length 0 fails in the first generation, after the new dance is in place: the new dance
// stays, and the timer, whose settings were not reached, stays as it was.
void FormTest::lengthZeroKeepsTheNewDance()
{
    ClickLines();
    const cWormDance* old = form->wormDance.get();
    form->eMaxLength->setText(QStringLiteral("0"));
    form->eInterval->setText(QStringLiteral("0"));
    ClickLines();
    QCOMPARE(BoxText(), QStringLiteral("Division by zero."));
    QVERIFY(form->wormDance.get() != old);
    QCOMPARE(form->wormDance->worms[0].maxLength, 0);
    QVERIFY(form->chaosTimer->Enabled());
    QCOMPARE(form->chaosTimer->Interval(), 50u);
}

void FormTest::failingTicksKeepTheTimerGoingBehindOneBox_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("Fade factor letters") << "Fade factor" << "abc"
                                         << "'abc' is not a valid floating point value.";
    QTest::newRow("Fade factor beyond single") << "Fade factor" << "1e39" << "Floating point overflow.";
    QTest::newRow("Length 0") << "Length" << "0" << "Division by zero.";
}

void FormTest::failingTicksKeepTheTimerGoingBehindOneBox()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    int ticks = 0;
    const std::function<void()> guarded = form->chaosTimer->OnTimer();
    form->chaosTimer->SetOnTimer([&ticks, guarded] {
        ++ticks;
        guarded();
    });
    form->eInterval->setText(QStringLiteral("20"));
    (field == "Length" ? form->eMaxLength : form->eFadeFactor)->setText(text);
    ClickLines();
    if (field == "Length") {
        // Lines fails before it sets the timer going.
        QCOMPARE(BoxText(), message);
        form->chaosTimer->SetEnabled(true);
    }

    QVERIFY(QTest::qWaitFor([&] { return ticks >= 10; }, 20000));
    QCOMPARE(VisibleBoxes(), 1);
    QCOMPARE(BoxText(), message);
    QVERIFY(form->chaosTimer->Enabled());

    // Once the box is closed, the next failing tick opens one again.
    ErrorDisplay::OpenBox()->button(QMessageBox::Ok)->click();
    QVERIFY(QTest::qWaitFor([] { return ErrorDisplay::OpenBox() != nullptr; }, 10000));
    QCOMPARE(VisibleBoxes(), 1);
}

void FormTest::liveOptionChangesTheNextTick_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("length");   // long enough for strokes to reach the edge
    QTest::addColumn<bool>("changesPicture");
    QTest::newRow("White") << "White" << "5" << true;
    QTest::newRow("Boundaries") << "Boundaries" << "60" << true;
    QTest::newRow("Circular") << "Circular" << "5" << true;
    QTest::newRow("Fade factor") << "Fade factor" << "5" << true;
    QTest::newRow("Wormhate") << "Wormhate" << "5" << false;
}

// Lines and one tick, the option changed, a second tick: the window's picture is the one
// the library paints with the option changed at the same moment.
void FormTest::liveOptionChangesTheNextTick()
{
    QFETCH(QString, option);
    QFETCH(QString, length);
    QFETCH(bool, changesPicture);
    form->CBSingle->setChecked(true);
    form->eMaxLength->setText(length);
    ClickLines();
    form->chaosTimerTimer();
    if (option == "White")
        form->CBWhite->setChecked(true);
    else if (option == "Boundaries")
        form->CBBoundaries->setChecked(true);
    else if (option == "Circular")
        form->CBCircular->setChecked(true);
    else if (option == "Wormhate")
        form->CBWormhate->setChecked(true);
    else
        form->eFadeFactor->setText(QStringLiteral("1.25"));
    form->chaosTimerTimer();
    QCOMPARE(BoxText(), QString());
    const QImage shown = Shown();

    LibraryRun changed(kStartupRandomState, Fields());
    changed.Tick();
    changed.options.white = option == "White";
    changed.options.boundaries = option == "Boundaries";
    changed.options.circular = option == "Circular";
    changed.options.wormhate = option == "Wormhate";
    if (option == "Fade factor")
        changed.options.fadeFactor = "1.25";
    changed.Tick();
    QCOMPARE(shown, changed.Picture());

    LibraryRun unchanged(kStartupRandomState, Fields());
    unchanged.Tick();
    unchanged.Tick();
    QCOMPARE(shown != unchanged.Picture(), changesPicture);

    QCOMPARE(CurrentOptions().Wormhate(), option == "Wormhate");
}

void FormTest::errorBoxIsTheApplicationsModalErrorBox()
{
    form->eNWorms->setText(QStringLiteral("abc"));
    ClickLines();
    QMessageBox* box = ErrorDisplay::OpenBox();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("'abc' is not a valid integer value."));
    // The application's title, from the program file's name (this test's), not the caption.
    QCOMPARE(box->windowTitle(), QStringLiteral("wd_ui_form_tests"));
    QCOMPARE(box->windowTitle(),
             QString::fromStdString(ApplicationTitle(QCoreApplication::arguments().first().toStdString())));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(box));

    // The window takes no input while the box is open: a click that goes the way of the
    // system's input, through the window, does not reach the button.
    form->eNWorms->setText(QStringLiteral("1"));
    const QPoint lines = form->Button1->geometry().center();
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, lines);
    QCoreApplication::processEvents();
    QVERIFY(!form->wormDance);

    // A further error while it is open is dropped.
    ErrorDisplay::Show("Another");
    QCOMPARE(ErrorDisplay::OpenBox(), box);
    QCOMPARE(box->text(), QStringLiteral("'abc' is not a valid integer value."));
    QCOMPARE(VisibleBoxes(), 1);

    box->button(QMessageBox::Ok)->click();
    QVERIFY(QTest::qWaitFor([] { return VisibleBoxes() == 0; }, 5000));
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, lines);
    QVERIFY(QTest::qWaitFor([&] { return form->wormDance != nullptr; }, 5000));
}

void FormTest::errorsEscapingAHandlerAreShown_data()
{
    QTest::addColumn<std::function<void()>>("handler");
    QTest::addColumn<QString>("text");
    QTest::newRow("out of memory") << std::function<void()>([] { throw std::bad_alloc(); })
                                   << "Out of memory.";
    QTest::newRow("run-time error") << std::function<void()>([] { throw DivisionByZero(); })
                                    << "Division by zero.";
    QTest::newRow("message ending in a bracket")
        << std::function<void()>([] { throw std::runtime_error("Broken (badly)"); }) << "Broken (badly)";
    QTest::newRow("not an exception") << std::function<void()>([] { throw 7; }) << "Unknown error.";
}

void FormTest::errorsEscapingAHandlerAreShown()
{
    QFETCH(std::function<void()>, handler);
    QFETCH(QString, text);
    ErrorDisplay::Guard(handler);
    QCOMPARE(BoxText(), text);
}

QTEST_MAIN(FormTest)
#include "ui_form_test.moc"
