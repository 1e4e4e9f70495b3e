// The main window driven as a user drives it, on the offscreen platform: its start, its
// layout, Lines and the timer's ticks, the live options and the error box. Pictures are
// compared pixel for pixel with the library's own run of the same dance and with the PNG
// wormdance-render writes.

#include <QAccessible>
#include <QCheckBox>
#include <QColorSpace>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QProcess>
#include <QPaintEvent>
#include <QPushButton>
#include <QRegion>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>
#include <new>

#include "continuous_integration.h"
#include "picture/dance_session.h"
#include "picture_qt/image_surface.h"
#include "platform/app_title.h"
#include "platform/errors.h"
#include "simulation/dance_options.h"
#include "simulation/dance_setup.h"
#include "simulation/random_source.h"
#include "ui/Unit1.h"
#include "ui/client_area.h"
#include "ui_support.h"
#include "ui/error_box.h"
#include "ui/error_display.h"
#include "ui/timage.h"
#include "ui/ttimer.h"

Q_DECLARE_METATYPE(std::function<void()>)

namespace {

// The library's own session of a dance, beside the window's: options and a random source
// of its own, so the two runs can be interleaved.
class LibraryRun {
public:
    LibraryRun(uint32_t randomState, const DanceFields& fields) : random_(RandomSource::AtState(randomState))
    {
        session_.Lines({fields}, options);
    }
    void Tick() { session_.Tick(options); }
    QImage Picture() const { return surface_.Image(); }

    DanceOptions options;

private:
    RandomSource random_;
    ImageSurface surface_;
    DanceSession session_{random_, surface_};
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
    // The file says its colours are sRGB, which the window's bitmap takes them to be.
    QImage picture = QImage(png).convertToFormat(QImage::Format_RGB32);
    if (picture.colorSpace() != QColorSpace(QColorSpace::SRgb))
        return {};
    picture.setColorSpace(QColorSpace());
    return picture;
}

uint32_t Rgb(int red, int green, int blue)
{
    return qRgb(red, green, blue);
}

// The region the paint events of a widget cover.
class PaintedRegion : public QObject {
public:
    QRegion region;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class FormTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithNoDanceAndTheTimerStopped();
    void opensAsDesignedAndFitsASmallScreen();
    void layout_data();
    void layout();
    void captionsFitTheirControls_data();
    void captionsFitTheirControls();
    void captionsNameTheirFieldsWhichTellTheirRanges_data();
    void captionsNameTheirFieldsWhichTellTheirRanges();
    void returnAndSpacePressTheFocusedButton_data();
    void returnAndSpacePressTheFocusedButton();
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
    void tickErrorsAreShownOncePerFailure_data();
    void tickErrorsAreShownOncePerFailure();
    void resizedPictureKeepsItsBitmapAndTheGridFollowsIt();
    void liveOptionChangesTheNextTick_data();
    void liveOptionChangesTheNextTick();
    void errorBoxIsTheApplicationsModalErrorBox();
    void errorBoxFitsTheScreenWhateverTheMessage_data();
    void errorBoxFitsTheScreenWhateverTheMessage();
    void errorsEscapingAHandlerAreShown_data();
    void errorsEscapingAHandlerAreShown();

private:
    QWidget* Control(const QString& name) const
    {
        const std::map<QString, QWidget*> controls = {
            {"Label1", form->Label1}, {"Label2", form->Label2}, {"Image1", form->Image1},
            {"rcRangeLabel", form->rcRangeLabel}, {"Label3", form->Label3}, {"Label4", form->Label4},
            {"Label5", form->Label5}, {"Button1", form->Button1}, {"eMaxLength", form->eMaxLength},
            {"eSide", form->eSide}, {"eRcRange", form->eRcRange}, {"eInterval", form->eInterval},
            {"eNWorms", form->eNWorms}, {"CBWhite", form->CBWhite}, {"CBBoundaries", form->CBBoundaries},
            {"CBWormhate", form->CBWormhate}, {"eFadeFactor", form->eFadeFactor},
            {"CBCircular", form->CBCircular}, {"CBSingle", form->CBSingle}};
        return controls.at(name);
    }
    // The picture as the window shows it.
    QImage Shown() const
    {
        return form->grab(form->Image1->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The picture as the screen shows it: the window's backing store as last flushed, which
    // a tick draws again only where its paint changed the picture.
    QImage OnScreen() const
    {
        const QRect at(form->Image1->mapTo(form.get(), QPoint(0, 0)), form->Image1->size());
        return form->screen()
            ->grabWindow(form->winId(), at.x(), at.y(), at.width(), at.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // Lines and its step, ended; no other event is handled meanwhile.
    void ClickLines()
    {
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        form->Settle();
    }
    // A tick through the window's handler, ended; no other event is handled meanwhile.
    void Tick()
    {
        form->chaosTimerTimer();
        form->Settle();
    }
    DanceFields Fields() const
    {
        return {form->eNWorms->text().toStdString(), form->eSide->text().toStdString(),
                form->eMaxLength->text().toStdString(), form->eRcRange->text().toStdString()};
    }
    // Waits until the timer has ticked a generation, then for the step running then.
    bool Ticked()
    {
        QSignalSpy ticks(form.get(), &TForm1::TickEnded);
        const bool ticked = ticks.wait(10000);
        form->Settle();
        return ticked;
    }
    // Waits long enough for eight ticks of 50 ms; true if none came.
    bool NoTick()
    {
        QSignalSpy ticks(form.get(), &TForm1::TickEnded);
        QTest::qWait(400);
        form->Settle();
        return ticks.isEmpty();
    }

    std::unique_ptr<TForm1> form;
};

void FormTest::init()
{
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
    // The taskbar's name for it is the application's title, as the error boxes'.
    QCOMPARE(form->windowIconText(), QStringLiteral("wd_ui_form_tests"));
    QCOMPARE(form->size(), QSize(918, 588));
    QVERIFY(form->windowIcon().availableSizes().contains(QSize(32, 32)));
    QVERIFY(!form->wormDance());
    QVERIFY(!form->chaosTimer->Enabled());
    QCOMPARE(form->chaosTimer->Interval(), 50u);
    QCOMPARE(form->random.State(), kStartupRandomState);

    // The picture area shows the window's background until the first Lines.
    QVERIFY(form->Image1->Picture().isNull());
    QVERIFY(!form->Image1->testAttribute(Qt::WA_OpaquePaintEvent));
    QImage background(553, 553, QImage::Format_RGB32);
    background.fill(form->palette().color(QPalette::Window));
    QCOMPARE(Shown(), background);

    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->Button1));
}

// On the large screen the window opens at its designed place (44, 91) and size, and
// shrinks no smaller, its client area never scrolling (tests/ui_window.sh sees the same on
// a real screen). The 800 x 600 screen beside it is too small for it: there the window
// fits the screen's work area and its client area scrolls, each control coming into
// sight as it takes the focus; back on the large screen it is as designed again.
void FormTest::opensAsDesignedAndFitsASmallScreen()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    const QRect large = screens[0]->availableGeometry();
    const QRect small = screens[1]->availableGeometry();
    QCOMPARE(form->screen(), screens[0]);
    QCOMPARE(form->pos(), QPoint(44, 91));
    QCOMPARE(form->size(), QSize(918, 588));
    QCOMPARE(form->minimumSize(), QSize(918, 588));
    form->resize(300, 200);
    QCOMPARE(form->size(), QSize(918, 588));
    QCOMPARE(form->clientArea->geometry(), form->rect());
    QVERIFY(!form->clientArea->horizontalScrollBar()->isVisible());
    QVERIFY(!form->clientArea->verticalScrollBar()->isVisible());

    form->move(small.topLeft());
    QTRY_COMPARE(form->screen(), screens[1]);
    QTRY_VERIFY(small.contains(form->frameGeometry()));
    QVERIFY(form->minimumWidth() <= small.width() && form->minimumHeight() <= small.height());
    QCOMPARE(form->clientArea->geometry(), form->rect());
    QTRY_VERIFY(form->clientArea->horizontalScrollBar()->isVisible());
    QWidget* const viewport = form->clientArea->viewport();
    const std::initializer_list<QWidget*> controls = {
        form->Button1, form->eMaxLength, form->eSide, form->eRcRange, form->eInterval, form->eNWorms,
        form->CBWhite, form->CBBoundaries, form->CBWormhate, form->eFadeFactor, form->CBCircular, form->CBSingle};
    for (QWidget* control : controls) {
        control->setFocus();
        QTRY_VERIFY2(viewport->rect().contains(QRect(control->mapTo(viewport, QPoint(0, 0)), control->size())),
                     qPrintable(control->metaObject()->className()));
    }

    form->move(large.topLeft() + QPoint(44, 91));
    QTRY_COMPARE(form->screen(), screens[0]);
    QTRY_COMPARE(form->size(), QSize(918, 588));
    QCOMPARE(form->minimumSize(), QSize(918, 588));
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
// window is resized. Labels are sized to their captions, as the designed ones were.
void FormTest::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, designed);
    QFETCH(QString, text);
    QWidget* control = Control(name);
    QCOMPARE(control->parentWidget(), form->clientArea->widget());

    for (const QSize size : {QSize(918, 588), QSize(1200, 800), QSize(400, 300)}) {
        form->resize(size);
        QCoreApplication::processEvents();
        const QRect placed = control->geometry();
        QCOMPARE(placed.topLeft(), designed.topLeft());
        QCOMPARE(placed.height(), designed.height());
        QCOMPARE(placed.width(), qobject_cast<QLabel*>(control) ? control->sizeHint().width() : designed.width());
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

void FormTest::captionsFitTheirControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("designedWidth");
    QTest::newRow("Length") << "Label1" << 33;
    QTest::newRow("Pixel size") << "Label2" << 43;
    QTest::newRow("* lastVal") << "rcRangeLabel" << 38;
    QTest::newRow("Interval") << "Label3" << 35;
    QTest::newRow("N worms") << "Label4" << 41;
    QTest::newRow("Fade factor") << "Label5" << 54;
    QTest::newRow("1 run") << "CBSingle" << 57;
    QTest::newRow("Circular") << "CBCircular" << 81;
    QTest::newRow("White") << "CBWhite" << 73;
    QTest::newRow("Boundaries") << "CBBoundaries" << 73;
    QTest::newRow("Wormhate") << "CBWormhate" << 73;
}

// In the designed face's stand-in every caption is whole: a label's within its control
// (sized to it, a few pixels off the designed width), a check box's, after the box and
// its spacing, within the designed width.
void FormTest::captionsFitTheirControls()
{
    QFETCH(QString, name);
    QFETCH(int, designedWidth);
    QWidget* control = Control(name);
    if (QFontInfo(control->font()).family() != QStringLiteral("Liberation Sans")) {
        if (UnderContinuousIntegration())
            QFAIL("Liberation Sans is not installed under CI=true (fonts-liberation2; scripts/install-deps installs it)");
        QSKIP("Liberation Sans is not installed (fonts-liberation2)");
    }
    QCOMPARE(QFontInfo(control->font()).pixelSize(), 11);

    int needed = 0;
    if (auto* label = qobject_cast<QLabel*>(control)) {
        needed = label->fontMetrics().horizontalAdvance(label->text());
        // The stand-in's metrics are the designed face's to a few pixels; a wider face
        // (the system's sans serif runs 5 to 8 pixels wider) would not be.
        QVERIFY2(qAbs(control->width() - designedWidth) <= 4,
                 qPrintable(QString("%1 px wide, designed %2").arg(control->width()).arg(designedWidth)));
    } else {
        auto* box = qobject_cast<QCheckBox*>(control);
        QVERIFY(box);
        needed = box->fontMetrics().horizontalAdvance(box->text()) +
                 box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                 box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        QCOMPARE(control->width(), designedWidth);
    }
    QVERIFY2(needed <= control->width(),
             qPrintable(QString("%1 px needed, %2 px wide, designed %3").arg(needed).arg(control->width())
                            .arg(designedWidth)));
}

void FormTest::captionsNameTheirFieldsWhichTellTheirRanges_data()
{
    QTest::addColumn<QString>("caption");   // a label, or the picture
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");      // what assistive technology hears
    QTest::addColumn<QString>("range");     // the field's tooltip
    QTest::newRow("Length") << "Label1" << "eMaxLength" << "Length" << "Any whole number but 0 (default 5)";
    QTest::newRow("Pixel size") << "Label2" << "eSide" << "Pixel size" << "1 to 553 (default 5)";
    QTest::newRow("* lastVal") << "rcRangeLabel" << "eRcRange" << "* lastVal"
                               << "A number (default 0.75; from 1 on, trees never die out and are cut)";
    QTest::newRow("Interval") << "Label3" << "eInterval" << "Interval"
                              << "Milliseconds, a whole number (default 50; 0 paints once)";
    QTest::newRow("N worms") << "Label4" << "eNWorms" << "N worms" << "0 or more (default 1), as memory allows";
    QTest::newRow("Fade factor") << "Label5" << "eFadeFactor" << "Fade factor"
                                 << "A number (default 1.5; 0 fades nothing)";
    QTest::newRow("the picture") << "" << "Image1" << "Picture" << "";
}

// Keyboard and assistive technology: each caption is its field's buddy and names it, the
// picture has a name of its own, and each field's tooltip tells what it takes (the
// README's ranges). The captions stay as designed (layout).
void FormTest::captionsNameTheirFieldsWhichTellTheirRanges()
{
    QFETCH(QString, caption);
    QFETCH(QString, field);
    QFETCH(QString, name);
    QFETCH(QString, range);
    QWidget* const control = Control(field);
    if (!caption.isEmpty())
        QCOMPARE(qobject_cast<QLabel*>(Control(caption))->buddy(), control);
    QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(control->toolTip(), range);
}

void FormTest::returnAndSpacePressTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void FormTest::returnAndSpacePressTheFocusedButton()
{
    QFETCH(int, key);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->Button1));
    QTest::keyClick(form->Button1, Qt::Key(key));
    form->Settle();
    QVERIFY(form->wormDance());
    QCOMPARE(BoxText(), QString());

    // In a field, Return presses nothing.
    const cWormDance* dance = form->wormDance();
    form->eNWorms->setFocus();
    QTest::keyClick(form->eNWorms, Qt::Key_Return);
    form->Settle();
    QCOMPARE(form->wormDance(), dance);
}

void FormTest::linesWithDefaultsPaintsTheLibrarysAndTheRenderersPicture()
{
    ClickLines();
    // No event has been handled since the click, so no tick has come yet.
    const QImage first = Shown();
    QVERIFY(form->chaosTimer->Enabled());
    QCOMPARE(form->chaosTimer->Interval(), 50u);
    QCOMPARE(form->wormDance()->nWorms, 1);
    QCOMPARE(form->wormDance()->rows, 110);

    // The tree's start cell holds 1.0; the strip no cell covers stays white.
    QCOMPARE(first.pixel(55 * 5 + 2, 55 * 5 + 2), Rgb(178, 255, 102));
    QCOMPARE(first.pixel(552, 100), Rgb(255, 255, 255));
    QCOMPARE(first.pixel(100, 550), Rgb(255, 255, 255));

    QList<QImage> shown = {first};
    QCOMPARE(OnScreen(), first);
    for (int tick = 1; tick <= 3; ++tick) {
        PaintedRegion painting;
        form->Image1->installEventFilter(&painting);
        Tick();
        form->Image1->removeEventFilter(&painting);
        shown.append(Shown());
        QCOMPARE(OnScreen(), shown.last());
        // Drawn again: only the box the tick's paint wrote, the tree's region of 81 of the
        // 110 cells across and a pixel round it, not the whole picture.
        QVERIFY(!painting.region.isEmpty());
        QVERIFY(painting.region.boundingRect().width() <= 81 * 5 + 2);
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
    const uint32_t start = form->random.State();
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

// A 20 s period, 1 s into it, when Lines is pressed again: unchanged, under 19 s remain;
// restarted, the whole period but for the time the second Lines took (load only
// lengthens both waits, which the bounds allow).
void FormTest::linesRestartsThePeriodOnlyForANewInterval()
{
    QFETCH(QString, interval);
    QFETCH(bool, restarts);
    form->eInterval->setText(QStringLiteral("20000"));
    ClickLines();
    QTest::qWait(1000);
    form->eInterval->setText(interval);
    QElapsedTimer clock;
    clock.start();
    ClickLines();
    QVERIFY(form->chaosTimer->Enabled());
    const qint64 remaining = form->chaosTimer->RemainingTime();
    const qint64 took = clock.elapsed();
    QVERIFY2(restarts ? remaining >= 20000 - took - 1 : remaining <= 19000,
             qPrintable(QString("%1 ms left, %2 ms taken").arg(remaining).arg(took)));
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
    const uint32_t start = form->random.State();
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
        QVERIFY(form->wormDance());
        QCOMPARE(form->wormDance()->nWorms, worms);
        QCOMPARE(Shown(), LibraryRun(kStartupRandomState, Fields()).Picture());
    } else {
        QVERIFY(!form->wormDance());
        QCOMPARE(form->random.State(), kStartupRandomState);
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
    const cWormDance* old = form->wormDance();
    QVERIFY(Ticked());

    const std::map<QString, QLineEdit*> fields = {
        {"N worms", form->eNWorms}, {"Pixel size", form->eSide}, {"* lastVal", form->eRcRange}};
    fields.at(field)->setText(text);
    ClickLines();
    QVERIFY2(BoxText().startsWith(message), qPrintable(BoxText()));
    QCOMPARE(form->wormDance(), old);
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
    const cWormDance* old = form->wormDance();
    form->eMaxLength->setText(QStringLiteral("0"));
    form->eInterval->setText(QStringLiteral("0"));
    ClickLines();
    QCOMPARE(BoxText(), QStringLiteral("Division by zero."));
    QVERIFY(form->wormDance() != old);
    QCOMPARE(form->wormDance()->worms[0].maxLength, 0);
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

    // Once the box is closed, the ticks go on failing with the same message, and no box
    // opens again: the window takes input, and closes.
    ErrorDisplay::OpenBox()->OkButton()->click();
    QVERIFY(QTest::qWaitFor([] { return VisibleBoxes() == 0; }, 5000));
    const int closedAt = ticks;
    QVERIFY(QTest::qWaitFor([&] { return ticks >= closedAt + 10; }, 20000));
    QCOMPARE(VisibleBoxes(), 0);
    QVERIFY(form->chaosTimer->Enabled());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(form->close());
    QVERIFY(!form->isVisible());
}

namespace {

// One step of a table of tick errors: what is done, and the text of the box open after it
// (empty: none).
struct TickStep {
    QString action;   // "fade TEXT", "nworms TEXT", "length TEXT", "tick", "lines" or "close"
    QString box;
};

} // namespace

Q_DECLARE_METATYPE(QList<TickStep>)

void FormTest::tickErrorsAreShownOncePerFailure_data()
{
    const QString x = QStringLiteral("'x' is not a valid floating point value.");
    const QString y = QStringLiteral("'y' is not a valid floating point value.");
    const QString lines = QStringLiteral("'n' is not a valid integer value.");
    const QString zero = QStringLiteral("Division by zero.");
    QTest::addColumn<QList<TickStep>>("steps");
    QTest::newRow("same message again")
        << QList<TickStep>{{"fade x", ""}, {"tick", x}, {"tick", x}, {"close", ""},
                           {"tick", ""}, {"tick", ""}};
    QTest::newRow("another message")
        << QList<TickStep>{{"fade x", ""}, {"tick", x}, {"close", ""}, {"tick", ""},
                           {"fade y", ""}, {"tick", y}, {"close", ""}, {"tick", ""}};
    QTest::newRow("success then failure")
        << QList<TickStep>{{"fade x", ""}, {"tick", x}, {"close", ""}, {"fade 1.5", ""},
                           {"tick", ""}, {"fade x", ""}, {"tick", x}};
    QTest::newRow("Lines between")
        << QList<TickStep>{{"fade x", ""}, {"tick", x}, {"close", ""}, {"tick", ""},
                           {"lines", ""}, {"tick", x}};
    // Errors of Lines always show; a tick's error dropped while a box is open has not been
    // seen, so the next failing tick shows it.
    QTest::newRow("Lines errors, and a drop while open")
        << QList<TickStep>{{"nworms n", ""}, {"lines", lines}, {"close", ""}, {"lines", lines},
                           {"fade x", lines}, {"tick", lines}, {"close", ""}, {"tick", x},
                           {"close", ""}, {"lines", lines}, {"close", ""}, {"tick", x}};
    // Lines failing while a box is open (its press waited behind the step that opened the
    // box): its message shows once that box is closed, and counts as seen as if shown at
    // once.
    QTest::newRow("Lines failing behind a tick's box")
        << QList<TickStep>{{"fade x", ""}, {"tick", x}, {"nworms n", x}, {"lines", x},
                           {"close", lines}, {"tick", lines}, {"close", ""}, {"tick", x}};
    QTest::newRow("Lines failing behind a box of Lines")
        << QList<TickStep>{{"nworms n", ""}, {"lines", lines}, {"length 0", lines},
                           {"nworms 1", lines}, {"lines", lines}, {"close", zero},
                           {"tick", zero}, {"close", ""}, {"tick", ""}};
    // Length 0 fails Lines' first generation and every tick after it with one message.
    QTest::newRow("Lines failing as the ticks do")
        << QList<TickStep>{{"length 0", ""}, {"lines", zero}, {"close", ""}, {"tick", ""},
                           {"tick", ""}, {"lines", zero}, {"close", ""}, {"tick", ""}};
}

// Ticks run by hand, through the window's own guarded handler; the timer itself is still
// (Interval 0), so each step is exactly one tick.
void FormTest::tickErrorsAreShownOncePerFailure()
{
    QFETCH(QList<TickStep>, steps);
    form->eInterval->setText(QStringLiteral("0"));
    ClickLines();
    QVERIFY(form->wormDance());
    for (int i = 0; i < steps.size(); ++i) {
        const QString action = steps[i].action;
        if (action.startsWith("fade "))
            form->eFadeFactor->setText(action.mid(5));
        else if (action.startsWith("nworms "))
            form->eNWorms->setText(action.mid(7));
        else if (action.startsWith("length "))
            form->eMaxLength->setText(action.mid(7));
        else if (action == "tick")
            form->chaosTimer->OnTimer()();
        else if (action == "lines")
            form->Button1->click();
        form->Settle();
        if (action == "close") {
            QVERIFY2(ErrorDisplay::OpenBox(), qPrintable(QString("step %1: no box to close").arg(i)));
            // A message held while the box was open shows as it closes.
            ErrorDisplay::OpenBox()->OkButton()->click();
            const int left = steps[i].box.isEmpty() ? 0 : 1;
            QVERIFY(QTest::qWaitFor([left] { return VisibleBoxes() == left; }, 5000));
        }
        QVERIFY2(BoxText() == steps[i].box,
                 qPrintable(QString("step %1 (%2): box '%3'").arg(i).arg(action, BoxText())));
        QVERIFY(VisibleBoxes() <= 1);
    }
}

// The bitmap keeps the size it had at first use while the widget changes; each dance's
// grid follows the widget's size when it is built, and painting stays inside the bitmap
// (run under AddressSanitizer, a write beyond it fails the test).
void FormTest::resizedPictureKeepsItsBitmapAndTheGridFollowsIt()
{
    form->CBSingle->setChecked(true);
    ClickLines();
    QCOMPARE(form->Image1->Picture().size(), QSize(553, 553));
    QVERIFY(form->Image1->testAttribute(Qt::WA_OpaquePaintEvent));
    for (const QSize size : {QSize(700, 650), QSize(300, 200), QSize(553, 553)}) {
        form->Image1->resize(size);
        ClickLines();
        QCOMPARE(BoxText(), QString());
        QCOMPARE(form->wormDance()->cols, size.width() / 5);
        QCOMPARE(form->wormDance()->rows, size.height() / 5);
        Tick();
        QCOMPARE(form->Image1->Picture().size(), QSize(553, 553));
        // The widget shows the bitmap at its own size, and the window's background beyond.
        const QImage shown = form->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), size);
        const QImage picture = form->Image1->Picture().convertToFormat(QImage::Format_RGB32);
        const QRect both = QRect(QPoint(0, 0), size).intersected(picture.rect());
        QCOMPARE(shown.copy(both), picture.copy(both));
        if (size.width() > 553)
            QCOMPARE(QColor(shown.pixel(600, 10)), form->palette().color(QPalette::Window));
    }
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
    Tick();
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
    Tick();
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

    QCOMPARE(form->OptionsNow().wormhate, option == "Wormhate");
}

void FormTest::errorBoxIsTheApplicationsModalErrorBox()
{
    form->eNWorms->setText(QStringLiteral("abc"));
    ClickLines();
    ErrorBox* box = ErrorDisplay::OpenBox();
    QVERIFY(box);
    QCOMPARE(box->Text(), QStringLiteral("'abc' is not a valid integer value."));
    // The application's title, from the program file's name (this test's), not the caption.
    QCOMPARE(box->windowTitle(), QStringLiteral("wd_ui_form_tests"));
    QCOMPARE(box->windowTitle(),
             QString::fromStdString(ApplicationTitle(QCoreApplication::arguments().first().toStdString())));
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(box));
    // Over the main window, centred on it.
    QCOMPARE(box->parentWidget(), static_cast<QWidget*>(form.get()));
    const QPoint offset = box->frameGeometry().center() - form->frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QString("%1, %2").arg(offset.x()).arg(offset.y())));
    // One OK button, which has the focus and is the default.
    QCOMPARE(box->findChildren<QPushButton*>().size(), 1);
    QVERIFY(box->OkButton()->isDefault());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box->OkButton()));

    // The window takes no input while the box is open: a click that goes the way of the
    // system's input, through the window, does not reach the button.
    form->eNWorms->setText(QStringLiteral("1"));
    const QPoint lines = form->Button1->geometry().center();
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, lines);
    QCoreApplication::processEvents();
    form->Settle();
    QVERIFY(!form->wormDance());

    // A further error while it is open is dropped.
    QVERIFY(!ErrorDisplay::Show("Another"));
    QCOMPARE(ErrorDisplay::OpenBox(), box);
    QCOMPARE(box->Text(), QStringLiteral("'abc' is not a valid integer value."));
    QCOMPARE(VisibleBoxes(), 1);

    // Return closes it, as it closes any message box.
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([] { return VisibleBoxes() == 0; }, 5000));
    QSignalSpy linesEnded(form.get(), &TForm1::LinesEnded);
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, lines);
    QTRY_COMPARE_WITH_TIMEOUT(linesEnded.count(), 1, 5000);
    QVERIFY(form->wormDance() != nullptr);
}

void FormTest::errorBoxFitsTheScreenWhateverTheMessage_data()
{
    QTest::addColumn<QString>("text");   // N worms
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("300 characters") << QString(300, QChar('9')) << false;
    QTest::newRow("100,000 characters") << QString(100000, QChar('7')) + QStringLiteral("x") << true;
    QStringList lines;
    for (int line = 1; line <= 200; ++line)
        lines.append(QStringLiteral("pasted line %1").arg(line));
    QTest::newRow("200 lines") << lines.join(QChar('\n')) << true;
}

// A field's text of any size: the box fits on the screen with its OK button in sight, and
// its text holds the whole message, scrolling where it must.
void FormTest::errorBoxFitsTheScreenWhateverTheMessage()
{
    QFETCH(QString, text);
    QFETCH(bool, scrolls);
    form->eNWorms->setText(text);
    QCOMPARE(form->eNWorms->text(), text);
    ClickLines();
    ErrorBox* box = ErrorDisplay::OpenBox();
    QVERIFY(box);
    QCOMPARE(box->Text(), QStringLiteral("'%1' is not a valid integer value.").arg(text));

    const QRect screen = box->screen()->availableGeometry();
    QVERIFY2(screen.contains(box->frameGeometry()),
             qPrintable(QString("box %1 x %2 at %3, %4").arg(box->width()).arg(box->height())
                            .arg(box->x()).arg(box->y())));
    QPushButton* ok = box->OkButton();
    QVERIFY(ok->isVisible());
    QVERIFY(box->rect().contains(QRect(ok->mapTo(box, QPoint(0, 0)), ok->size())));
    // Wrapped, not cut: nothing scrolls sideways, and the last of it can be scrolled to.
    auto* shown = box->findChild<QTextEdit*>();
    QVERIFY(shown);
    QVERIFY(!shown->horizontalScrollBar()->isVisible());
    QCOMPARE(shown->horizontalScrollBar()->maximum(), 0);
    // A scroll bar only for a text taller than half the screen: a shorter one is shown whole.
    QCOMPARE(shown->verticalScrollBar()->isVisible(), scrolls);
    if (!scrolls) {
        QCOMPARE(shown->verticalScrollBar()->maximum(), 0);
        QVERIFY(shown->viewport()->height() >= shown->document()->size().height());
        return;
    }
    QTextCursor end(shown->document());
    end.movePosition(QTextCursor::End);
    shown->setTextCursor(end);
    shown->ensureCursorVisible();
    QVERIFY(shown->viewport()->rect().contains(shown->cursorRect()));
    QVERIFY(shown->verticalScrollBar()->value() > 0);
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
