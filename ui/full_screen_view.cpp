#include "ui/full_screen_view.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>

FullScreenView::FullScreenView(QWidget* parent) : QWidget(parent)
{
    // Every paint covers the whole widget, picture and black around it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // It takes the keys itself, having no control to give them to.
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("Form1"));
}

void FullScreenView::SetPicture(const QImage& picture, QSize part, int cell)
{
    picture_ = picture;
    part_ = QRect(QPoint(0, 0), part).intersected(picture.rect());
    cell_ = std::max(1, cell);
    if (cell_ == 1) {
        cells_ = picture_;
        cellsPart_ = part_;
    } else {
        // Each cell a single pixel: scaled by a whole factor, every cell is then a square
        // of the largest whole number of pixels that fits.
        cells_ = QImage(part_.size() / cell_, QImage::Format_RGB32);
        cellsPart_ = cells_.rect();
        ReadCells(cellsPart_);
    }
    // At once, as the window's picture is, so every generation is seen.
    if (isVisible())
        repaint();
}

void FullScreenView::ShowChanged(const QImage& picture, QSize part, int cell, const QRect& changed)
{
    const QRect newPart = QRect(QPoint(0, 0), part).intersected(picture.rect());
    if (newPart != part_ || std::max(1, cell) != cell_ || !isVisible()) {
        SetPicture(picture, part, cell);
        return;
    }
    picture_ = picture;
    QRect changedCells = changed;
    if (cell_ == 1) {
        cells_ = picture_;
    } else if (!changed.isEmpty()) {
        // The cells the changed pixels touch, their corners included.
        changedCells = QRect(QPoint(changed.left() / cell_, changed.top() / cell_),
                             QPoint(changed.right() / cell_, changed.bottom() / cell_))
                           .intersected(cellsPart_);
        ReadCells(changedCells);
    }
    const qreal ratio = devicePixelRatioF();
    const QSize area = (QSizeF(size()) * ratio).toSize();
    // A pixel's margin round it, for a scaling that rounds its squares' edges otherwise.
    const QRect screen = OnScreen(changedCells, cellsPart_, Placement(cellsPart_.size(), area), ratio)
                             .adjusted(-1, -1, 1, 1)
                             .intersected(rect());
    if (!screen.isEmpty())
        repaint(screen);
}

void FullScreenView::ReadCells(const QRect& cells)
{
    for (int y = cells.top(); y <= cells.bottom(); ++y) {
        for (int x = cells.left(); x <= cells.right(); ++x)
            cells_.setPixel(x, y, picture_.pixel(x * cell_, y * cell_));
    }
}

QRect FullScreenView::OnScreen(const QRect& pixels, const QRect& part, const QRect& placed, qreal ratio)
{
    const QRect shown = pixels.intersected(part);
    if (shown.isEmpty() || part.isEmpty())
        return {};
    // Device pixels first, as the picture is placed, then logical ones.
    const qreal scaleX = qreal(placed.width()) / part.width();
    const qreal scaleY = qreal(placed.height()) / part.height();
    const qreal left = placed.left() + (shown.left() - part.left()) * scaleX;
    const qreal top = placed.top() + (shown.top() - part.top()) * scaleY;
    const qreal right = placed.left() + (shown.left() + shown.width() - part.left()) * scaleX;
    const qreal bottom = placed.top() + (shown.top() + shown.height() - part.top()) * scaleY;
    const QPoint from(static_cast<int>(std::floor(left / ratio)), static_cast<int>(std::floor(top / ratio)));
    const QPoint to(static_cast<int>(std::ceil(right / ratio)), static_cast<int>(std::ceil(bottom / ratio)));
    return {from, QSize(to.x() - from.x(), to.y() - from.y())};
}

QRect FullScreenView::Placement(QSize picture, QSize area)
{
    if (picture.isEmpty())
        return {};
    const int factor = std::max(1, std::min(area.width() / picture.width(), area.height() / picture.height()));
    const QSize scaled = picture * factor;
    return {QPoint((area.width() - scaled.width()) / 2, (area.height() - scaled.height()) / 2), scaled};
}

void FullScreenView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Placed in device pixels, so that the squares stay whole on a screen of any density.
    const qreal ratio = devicePixelRatioF();
    painter.scale(1 / ratio, 1 / ratio);
    const QRect area(QPoint(0, 0), (QSizeF(size()) * ratio).toSize());
    const QRect drawn = Placement(cellsPart_.size(), area.size());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!drawn.isEmpty())
        painter.drawImage(drawn, cells_, cellsPart_);
    for (const QRect& beyond : QRegion(area).subtracted(drawn))
        painter.fillRect(beyond, Qt::black);
}

void FullScreenView::showEvent(QShowEvent* event)
{
    // At a fractional scale the widget's whole logical pixels may fall short of the screen
    // (1280 device pixels at 1.75 are 731 logical ones, which paint 1279), and Qt never
    // paints the device pixels left over. On X they show the window's background, which
    // Qt leaves unset, so whatever lay there before would show through: make it black.
    // Pixel 0 is black in the true-colour visuals Qt's windows use.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection() && internalWinId() != 0) {
        const uint32_t black[] = {0};
        xcb_change_window_attributes(x11->connection(), static_cast<xcb_window_t>(internalWinId()),
                                     XCB_CW_BACK_PIXEL, black);
        xcb_flush(x11->connection());
    }
    QWidget::showEvent(event);
}

void FullScreenView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F11) {
        emit LeaveAsked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FullScreenView::closeEvent(QCloseEvent* event)
{
    // Closed from outside (the window manager): leaving, as F11 would.
    event->ignore();
    emit LeaveAsked();
}

void FullScreenView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit LeaveAsked();
}
