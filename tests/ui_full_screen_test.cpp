// The picture on the whole screen, on the offscreen platform: where the picture lies and
// how it is scaled, only the cells shown (not the strip no whole cell covers), a change
// drawing again only the cells that changed colour and the screen itself showing them all
// after it, F11 and a double click going there and back with the window as it
// was, the dance running on behind it, and the picture's keys and a tick's error box
// working over it.

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPicture>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "ui/Unit1.h"
#include "ui/error_box.h"
#include "ui/full_screen.h"
#include "ui/full_screen_view.h"
#include "ui/picture_actions.h"
#include "ui/timage.h"
#include "ui/ttimer.h"
#include "ui_support.h"

namespace {

// What a picture scaled by `factor` at `at` on a black area of `area` pixels looks like.
QImage Expected(const QImage& picture, QSize area, QPoint at, int factor)
{
    QImage expected(area, QImage::Format_RGB32);
    expected.fill(Qt::black);
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const int px = (x - at.x()) / factor;
            const int py = (y - at.y()) / factor;
            if (x >= at.x() && y >= at.y() && px < picture.width() && py < picture.height())
                expected.setPixel(x, y, picture.pixel(px, py));
        }
    }
    return expected;
}

// In device pixels, which is where the squares must be whole.
QImage Rgb32(const QImage& image)
{
    QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    rgb.setDevicePixelRatio(1);
    return rgb;
}

// What the view shows of `picture` on its whole area, from where Placement puts it.
QImage ExpectedOn(const QImage& picture, QSize area)
{
    const QRect placed = FullScreenView::Placement(picture.size(), area);
    return Expected(picture, area, placed.topLeft(), placed.width() / picture.width());
}

// The same for the part of `picture` of `part` pixels from its top-left corner.
QImage ExpectedOn(const QImage& picture, QSize part, QSize area)
{
    return ExpectedOn(picture.copy(QRect(QPoint(0, 0), part)), area);
}

// `part` pixels of `picture` in square cells of `side` pixels, one pixel a cell.
QImage CellsOf(const QImage& picture, QSize part, int side)
{
    QImage cells(part / side, QImage::Format_RGB32);
    for (int y = 0; y < cells.height(); ++y) {
        for (int x = 0; x < cells.width(); ++x)
            cells.setPixel(x, y, picture.pixel(x * side, y * side));
    }
    return cells;
}

// The colours found in `rect` of `image`.
QSet<QRgb> ColoursIn(const QImage& image, const QRect& rect)
{
    QSet<QRgb> colours;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            colours.insert(image.pixel(x, y));
    }
    return colours;
}

// What the screen shows of a window: its backing store as last flushed, not painted afresh
// as grab() paints it.
QImage OnScreen(QWidget* window)
{
    return Rgb32(window->screen()->grabWindow(window->winId()).toImage());
}

// The rectangles of the paint events a widget gets, and all they paint.
class PaintedRects : public QObject {
public:
    QList<QRect> rects;
    QRegion region;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            rects.append(static_cast<QPaintEvent*>(event)->rect());
            region += static_cast<QPaintEvent*>(event)->region();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class FullScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void placement_data();
    void placement();
    void onScreen_data();
    void onScreen();
    void viewShowsEveryPixelAsAWholeSquareOnBlack();
    void viewShowsEveryCellAsTheLargestWholeSquare_data();
    void viewShowsEveryCellAsTheLargestWholeSquare();
    void aChangeRedrawsOnlyTheCellsThatChangedColour_data();
    void aChangeRedrawsOnlyTheCellsThatChangedColour();
    void viewDrawnThroughAnotherPainterShowsTheSameCells();
    void f11AndEscapeGoThereAndBackWithTheWindowAsItWas_data();
    void f11AndEscapeGoThereAndBackWithTheWindowAsItWas();
    void aMinimisedFullScreenComesBackAtOnce_data();
    void aMinimisedFullScreenComesBackAtOnce();
    void theDanceRunsOnAndShowsOnTheFullScreen();
    void onlyTheCellsShowOnBlack_data();
    void onlyTheCellsShowOnBlack();
    void aDanceOfAnotherPixelSizeShowsItsOwnCells_data();
    void aDanceOfAnotherPixelSizeShowsItsOwnCells();
    void beforeAnyDanceTheFullScreenIsBlack();
    void pictureKeysAndTheirDialogWorkOverTheFullScreen();
    void aTicksErrorBoxOpensOverTheFullScreen();
    void closingTheWindowEndsTheFullScreen();

private:
    FullScreenView* View() const { return form->fullScreen->view; }
    // Lines and its step, ended.
    void ClickLines()
    {
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        form->Settle();
    }
    // F11 in the window, and the view on the screen.
    void EnterFullScreen()
    {
        QTest::keyClick(form->Button1, Qt::Key_F11);
        QVERIFY(QTest::qWaitForWindowExposed(View()));
    }
    // The view shows the cells of the window's picture, `covered` pixels square, each as
    // the largest whole square that fits, centred on black, and nothing of the strip
    // beyond them.
    void CheckCellsShown(int covered)
    {
        const QImage picture = form->Image1->Picture();
        const QImage shown = Rgb32(View()->grab().toImage());
        const int side = form->wormDance()->side;
        const QImage cells = CellsOf(picture, QSize(covered, covered), side);
        const QRect placed = FullScreenView::Placement(cells.size(), shown.size());
        // Beside and below the cells, at the picture's right and bottom edges: black (where
        // the screen leaves room).
        const QSet<QRgb> black{qRgb(0, 0, 0)};
        if (placed.right() + 1 < shown.width())
            QCOMPARE(ColoursIn(shown, {placed.topRight() + QPoint(1, 0), QSize(1, placed.height())}), black);
        if (placed.bottom() + 1 < shown.height())
            QCOMPARE(ColoursIn(shown, {placed.bottomLeft() + QPoint(0, 1), QSize(placed.width(), 1)}), black);
        QCOMPARE(shown, ExpectedOn(cells, shown.size()));
        // And so the screen shows it, whatever the paints before drew again.
        QCOMPARE(OnScreen(View()), shown);
        QCOMPARE(View()->Part(), QRect(0, 0, covered, covered));
    }

    std::unique_ptr<TForm1> form;
};

void FullScreenTest::init()
{
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void FullScreenTest::cleanup()
{
    form.reset();
    QVERIFY(CloseBoxes());
}

void FullScreenTest::placement_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QRect>("placed");
    QTest::newRow("553 on 1280 x 800: as it is") << QSize(553, 553) << QSize(1280, 800) << QRect(363, 123, 553, 553);
    QTest::newRow("553 on 3840 x 2160: three times")
        << QSize(553, 553) << QSize(3840, 2160) << QRect(1090, 250, 1659, 1659);
    QTest::newRow("just fits twice") << QSize(553, 553) << QSize(1106, 1106) << QRect(0, 0, 1106, 1106);
    QTest::newRow("wide picture, tall screen") << QSize(200, 50) << QSize(500, 1000) << QRect(50, 450, 400, 100);
    QTest::newRow("bigger than the screen: its middle") << QSize(553, 553) << QSize(640, 480)
                                                          << QRect(43, -36, 553, 553);
    QTest::newRow("no picture") << QSize(0, 0) << QSize(1280, 800) << QRect();
}

void FullScreenTest::placement()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, area);
    QFETCH(QRect, placed);
    QCOMPARE(FullScreenView::Placement(picture, area), placed);
}

void FullScreenTest::viewShowsEveryCellAsTheLargestWholeSquare_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("covered");
    QTest::addColumn<QRect>("placed");
    // 110 cells of 5 pixels: 9 screen pixels each on 1920 x 1080, 19 on 3840 x 2160, where
    // whole factors of the 550 pixels they cover gave 5 and 15.
    QTest::newRow("Pixel size 5 on 1920 x 1080") << QSize(1920, 1080) << 5 << 550 << QRect(465, 45, 990, 990);
    QTest::newRow("Pixel size 5 on 3840 x 2160") << QSize(3840, 2160) << 5 << 550 << QRect(875, 35, 2090, 2090);
    QTest::newRow("Pixel size 7 on 1920 x 1080") << QSize(1920, 1080) << 7 << 553 << QRect(446, 26, 1027, 1027);
    QTest::newRow("Pixel size 1 on 1920 x 1080") << QSize(1920, 1080) << 1 << 553 << QRect(683, 263, 553, 553);
}

void FullScreenTest::viewShowsEveryCellAsTheLargestWholeSquare()
{
    QFETCH(QSize, screen);
    QFETCH(int, side);
    QFETCH(int, covered);
    QFETCH(QRect, placed);
    // A picture of 553 pixels in cells of `side`, each cell its own colour, and the strip
    // beyond the cells white, which must not show.
    QImage picture(553, 553, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < covered; ++y) {
        for (int x = 0; x < covered; ++x)
            picture.setPixel(x, y, qRgb(x / side % 256, y / side % 256, (x / side + y / side) % 7 * 30));
    }
    FullScreenView view;
    view.resize(screen);
    view.SetPicture(picture, QSize(covered, covered), side);
    const QImage shown = Rgb32(view.grab().toImage());
    QCOMPARE(shown.size(), screen);
    const QImage cells = CellsOf(picture, QSize(covered, covered), side);
    QCOMPARE(FullScreenView::Placement(cells.size(), screen), placed);
    QCOMPARE(shown, Expected(cells, screen, placed.topLeft(), placed.width() / cells.width()));
}

void FullScreenTest::aChangeRedrawsOnlyTheCellsThatChangedColour_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("covered");
    // 110 cells of 5 pixels on 1000 x 700: 6 screen pixels each; 553 of 1 pixel: once.
    QTest::newRow("Pixel size 5") << 5 << 550;
    QTest::newRow("Pixel size 1") << 1 << 553;
}

void FullScreenTest::aChangeRedrawsOnlyTheCellsThatChangedColour()
{
    QFETCH(int, side);
    QFETCH(int, covered);
    QImage picture(553, 553, QImage::Format_RGB32);
    for (int y = 0; y < 553; ++y) {
        for (int x = 0; x < 553; ++x)
            picture.setPixel(x, y, qRgb(x / side % 256, y / side % 256, 90));
    }
    FullScreenView view;
    view.resize(1000, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QSize part(covered, covered);
    view.SetPicture(picture, part, side);

    // A paint that changed a box of the picture (left and right of it, above and below it,
    // unchanged): two cells in it of another colour, far apart, one painted over with its
    // own colour, and one changed beyond its first pixel only, which shows nothing new.
    QImage next = picture.copy();
    const auto paintCell = [&](int cellX, int cellY, QRgb colour, QPoint from = {}) {
        for (int y = from.y(); y < side; ++y) {
            for (int x = from.x(); x < side; ++x)
                next.setPixel(cellX * side + x, cellY * side + y, colour);
        }
    };
    paintCell(20, 30, qRgb(255, 0, 0));
    paintCell(60, 31, qRgb(0, 255, 0));
    paintCell(40, 30, next.pixel(40 * side, 30 * side));
    if (side > 1)
        paintCell(50, 30, qRgb(0, 0, 255), QPoint(1, 1));
    const QRect box(QPoint(20 * side, 30 * side), QPoint(61 * side - 1, 32 * side - 1));
    PaintedRects painting;
    view.installEventFilter(&painting);
    view.ShowChanged(next, part, side, box);
    view.removeEventFilter(&painting);

    const QImage shown = OnScreen(&view);
    QCOMPARE(shown.size(), QSize(1000, 700));
    const QImage cells = CellsOf(next, part, side);
    QCOMPARE(shown, ExpectedOn(cells, shown.size()));
    // Drawn again: only the squares of the two cells, not the box's.
    const QRect placed = FullScreenView::Placement(cells.size(), shown.size());
    const int factor = placed.width() / cells.width();
    const auto square = [&](int cellX, int cellY) {
        return QRect(placed.topLeft() + QPoint(cellX, cellY) * factor, QSize(factor, factor));
    };
    QCOMPARE(painting.region, QRegion(square(20, 30)) + square(60, 31));
}

void FullScreenTest::viewDrawnThroughAnotherPainterShowsTheSameCells()
{
    // A painter that records rather than writes pixels (a print, a picture), replayed.
    QImage picture(553, 553, QImage::Format_RGB32);
    for (int y = 0; y < 553; ++y) {
        for (int x = 0; x < 553; ++x)
            picture.setPixel(x, y, qRgb(x / 7 % 256, y / 7 % 256, (x / 7 + y / 7) % 5 * 50));
    }
    FullScreenView view;
    view.resize(1000, 700);
    view.SetPicture(picture, QSize(553, 553), 7);
    QPicture recorded;
    QPainter recording(&recorded);
    view.render(&recording);
    recording.end();
    QImage replayed(1000, 700, QImage::Format_RGB32);
    replayed.fill(Qt::white);
    QPainter replaying(&replayed);
    replaying.drawPicture(0, 0, recorded);
    replaying.end();
    QCOMPARE(replayed, ExpectedOn(CellsOf(picture, QSize(553, 553), 7), replayed.size()));
}

void FullScreenTest::onScreen_data()
{
    QTest::addColumn<QRect>("pixels");
    QTest::addColumn<QRect>("placed");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QRect>("screen");
    const QRect part(0, 0, 553, 553);
    QTest::newRow("three times") << QRect(10, 20, 5, 6) << QRect(1090, 250, 1659, 1659) << 1.0
                                 << QRect(1120, 310, 15, 18);
    QTest::newRow("beyond the part: cut") << QRect(550, 0, 10, 1) << QRect(0, 0, 553, 553) << 1.0
                                          << QRect(550, 0, 3, 1);
    QTest::newRow("two device pixels a pixel") << QRect(1, 1, 1, 1) << QRect(0, 0, 1106, 1106) << 2.0
                                               << QRect(1, 1, 1, 1);
    QTest::newRow("a fractional scale: rounded out") << QRect(1, 0, 1, 1) << QRect(0, 0, 1106, 1106) << 1.75
                                                     << QRect(1, 0, 2, 2);
    QTest::newRow("nothing changed") << QRect() << QRect(0, 0, 553, 553) << 1.0 << QRect();
}

void FullScreenTest::onScreen()
{
    QFETCH(QRect, pixels);
    QFETCH(QRect, placed);
    QFETCH(qreal, ratio);
    QFETCH(QRect, screen);
    QCOMPARE(FullScreenView::OnScreen(pixels, QRect(0, 0, 553, 553), placed, ratio), screen);
}

void FullScreenTest::viewShowsEveryPixelAsAWholeSquareOnBlack()
{
    QImage picture(3, 2, QImage::Format_RGB32);
    const QRgb colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF123456, 0xFF808080};
    for (int i = 0; i < 6; ++i)
        picture.setPixel(i % 3, i / 3, colours[i]);
    FullScreenView view;
    view.resize(20, 11);
    view.SetPicture(picture, picture.size());
    const QImage shown = Rgb32(view.grab().toImage());
    // At one device pixel a pixel, five times (11 div 2): 15 x 10 pixels, centred, the odd
    // pixels left over at the end.
    if (shown.size() == QSize(20, 11))
        QCOMPARE(FullScreenView::Placement(picture.size(), shown.size()), QRect(2, 0, 15, 10));
    QCOMPARE(shown, ExpectedOn(picture, shown.size()));

    // A part of it: its top-left 2 x 1 pixels, ten times (20 div 2); more than the picture
    // holds: all of it.
    view.SetPicture(picture, QSize(2, 1));
    QCOMPARE(Rgb32(view.grab().toImage()), ExpectedOn(picture, QSize(2, 1), shown.size()));
    view.SetPicture(picture, QSize(9, 9));
    QCOMPARE(view.Part(), picture.rect());
    QCOMPARE(Rgb32(view.grab().toImage()), ExpectedOn(picture, shown.size()));

    view.SetPicture({}, {});
    QCOMPARE(Rgb32(view.grab().toImage()), Expected(QImage(), shown.size(), QPoint(), 1));
    view.SetPicture(picture, {});
    QCOMPARE(Rgb32(view.grab().toImage()), Expected(QImage(), shown.size(), QPoint(), 1));
}

void FullScreenTest::f11AndEscapeGoThereAndBackWithTheWindowAsItWas_data()
{
    QTest::addColumn<bool>("byDoubleClick");
    QTest::addColumn<bool>("backByF11");
    QTest::newRow("F11, then Escape") << false << false;
    QTest::newRow("F11, then F11") << false << true;
    QTest::newRow("double click, then Escape") << true << false;
}

void FullScreenTest::f11AndEscapeGoThereAndBackWithTheWindowAsItWas()
{
    QFETCH(bool, byDoubleClick);
    QFETCH(bool, backByF11);
    form->CBSingle->setChecked(true);
    ClickLines();
    form->eFadeFactor->setText(QStringLiteral("2"));
    form->eFadeFactor->setFocus();
    form->eFadeFactor->setCursorPosition(0);
    const QRect geometry = form->geometry();

    if (byDoubleClick)
        QTest::mouseDClick(form->Image1, Qt::LeftButton);
    else
        QTest::keyClick(form->eFadeFactor, Qt::Key_F11);
    QVERIFY(QTest::qWaitForWindowExposed(View()));
    QVERIFY(form->fullScreen->IsOn());
    QVERIFY(View()->isFullScreen());
    QCOMPARE(View()->geometry(), form->screen()->geometry());
    // The F11 was not typed into the field.
    QCOMPARE(form->eFadeFactor->text(), QStringLiteral("2"));

    QTest::keyClick(View(), backByF11 ? Qt::Key_F11 : Qt::Key_Escape);
    QVERIFY(!View()->isVisible());
    QVERIFY(!form->fullScreen->IsOn());
    QCOMPARE(form->geometry(), geometry);
    QCOMPARE(form->geometry().size(), QSize(918, 588));
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); }, 5000));
    QCOMPARE(QApplication::focusWidget(), form->eFadeFactor);
    QCOMPARE(form->eFadeFactor->text(), QStringLiteral("2"));
    // Released while hidden: painting the window's picture makes no copy for it.
    QVERIFY(View()->Picture().isNull());
}

void FullScreenTest::aMinimisedFullScreenComesBackAtOnce_data()
{
    QTest::addColumn<bool>("byDoubleClick");
    QTest::newRow("F11") << false;
    QTest::newRow("double click") << true;
}

void FullScreenTest::aMinimisedFullScreenComesBackAtOnce()
{
    QFETCH(bool, byDoubleClick);
    form->CBSingle->setChecked(true);
    ClickLines();
    EnterFullScreen();
    // Minimised from outside (a key of the desktop's): the window is seen again.
    View()->showMinimized();
    QVERIFY(View()->isMinimized());

    // F11 in the window is its action (offscreen, the minimised view stays the active
    // window, which a window manager would not leave it).
    if (byDoubleClick)
        QTest::mouseDClick(form->Image1, Qt::LeftButton);
    else
        form->fullScreen->toggle->trigger();
    QVERIFY(form->fullScreen->IsOn());
    QVERIFY(!View()->isMinimized());
    QVERIFY(View()->isFullScreen());
    CheckCellsShown(550);
}

void FullScreenTest::theDanceRunsOnAndShowsOnTheFullScreen()
{
    form->eInterval->setText(QStringLiteral("10"));
    ClickLines();
    QTest::keyClick(form->Button1, Qt::Key_F11);
    QVERIFY(QTest::qWaitForWindowExposed(View()));
    // A tick draws again only the part of the screen its paint changed: the default
    // dance's trees reach 81 of the 110 cells across.
    PaintedRects painting;
    View()->installEventFilter(&painting);
    QSignalSpy painted(form->Image1, &TImage::Painted);
    QVERIFY(QTest::qWaitFor([&] { return painted.count() >= 3; }, 20000));
    form->chaosTimer->SetEnabled(false);
    form->Settle();
    View()->removeEventFilter(&painting);
    QVERIFY(!painting.rects.isEmpty());
    for (const QRect& rect : painting.rects)
        QVERIFY2(rect.width() < View()->width() && rect.height() < View()->height(), "the whole screen drawn again");

    QCOMPARE(View()->Picture(), form->Image1->Picture());
    CheckCellsShown(550);
}

void FullScreenTest::onlyTheCellsShowOnBlack_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<int>("covered");
    QTest::newRow("Pixel size 5: 110 cells, a strip of 3") << QStringLiteral("5") << 550;
    QTest::newRow("Pixel size 2: 276 cells, a strip of 1") << QStringLiteral("2") << 552;
    QTest::newRow("Pixel size 7: 79 cells, no strip") << QStringLiteral("7") << 553;
    QTest::newRow("Pixel size 1: no strip") << QStringLiteral("1") << 553;
    QTest::newRow("Pixel size 300: one cell, a strip of 253") << QStringLiteral("300") << 300;
}

void FullScreenTest::onlyTheCellsShowOnBlack()
{
    QFETCH(QString, side);
    QFETCH(int, covered);
    form->CBSingle->setChecked(true);
    form->eSide->setText(side);
    ClickLines();
    EnterFullScreen();
    CheckCellsShown(covered);
}

void FullScreenTest::aDanceOfAnotherPixelSizeShowsItsOwnCells_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<int>("covered");
    QTest::newRow("from 5 to 7: the strip goes") << QStringLiteral("7") << 553;
    // The strip then holds what the dance of Pixel size 7 painted there.
    QTest::newRow("from 7 to 5: the strip comes") << QStringLiteral("5") << 550;
}

void FullScreenTest::aDanceOfAnotherPixelSizeShowsItsOwnCells()
{
    QFETCH(QString, side);
    QFETCH(int, covered);
    form->CBSingle->setChecked(true);
    form->eSide->setText(side == QStringLiteral("5") ? QStringLiteral("7") : QStringLiteral("5"));
    ClickLines();
    EnterFullScreen();
    form->eSide->setText(side);
    ClickLines();
    QVERIFY(form->fullScreen->IsOn());
    CheckCellsShown(covered);

    // A Lines refused (an unreadable "* lastVal") keeps the dance and its picture, and so
    // the cells shown.
    form->eSide->setText(QStringLiteral("3"));
    form->eRcRange->setText(QStringLiteral("abc"));
    ClickLines();
    QVERIFY(CloseBoxes());
    CheckCellsShown(covered);
}

void FullScreenTest::beforeAnyDanceTheFullScreenIsBlack()
{
    EnterFullScreen();
    const QImage shown = Rgb32(View()->grab().toImage());
    QCOMPARE(ColoursIn(shown, shown.rect()), QSet<QRgb>{qRgb(0, 0, 0)});
}

void FullScreenTest::pictureKeysAndTheirDialogWorkOverTheFullScreen()
{
    form->CBSingle->setChecked(true);
    ClickLines();
    QTest::keyClick(form->Button1, Qt::Key_F11);
    QVERIFY(QTest::qWaitForWindowExposed(View()));
    QWidget* askedOver = nullptr;
    form->pictureActions->chooseFile = [&](QWidget* parent, const QString&) {
        askedOver = parent;
        return QString();
    };
    QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(askedOver, View());

    QTest::keyClick(View(), Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); }, 5000));
    askedOver = nullptr;
    QTest::keyClick(form->Button1, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(askedOver, form.get());
}

void FullScreenTest::aTicksErrorBoxOpensOverTheFullScreen()
{
    form->eInterval->setText(QStringLiteral("10"));
    ClickLines();
    QTest::keyClick(form->Button1, Qt::Key_F11);
    QVERIFY(QTest::qWaitForWindowExposed(View()));
    form->eFadeFactor->setText(QStringLiteral("abc"));
    QVERIFY(QTest::qWaitFor([] { return ErrorDisplay::OpenBox() != nullptr; }, 20000));
    QCOMPARE(ErrorDisplay::OpenBox()->parentWidget(), View());
    QCOMPARE(BoxText(), QStringLiteral("'abc' is not a valid floating point value."));
}

void FullScreenTest::closingTheWindowEndsTheFullScreen()
{
    QTest::keyClick(form->Button1, Qt::Key_F11);
    QVERIFY(QTest::qWaitForWindowExposed(View()));
    form->close();
    QVERIFY(!View()->isVisible());
}

QTEST_MAIN(FullScreenTest)
#include "ui_full_screen_test.moc"
