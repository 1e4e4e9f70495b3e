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
    if (cell <= 1) {
        cells_ = picture_;
        cellsPart_ = part_;
    } else {
        // Each cell a single pixel: scaled by a whole factor, every cell is then a square
        // of the largest whole number of pixels that fits.
        cells_ = QImage(part_.size() / cell, QImage::Format_RGB32);
        for (int y = 0; y < cells_.height(); ++y) {
            for (int x = 0; x < cells_.width(); ++x)
                cells_.setPixel(x, y, picture_.pixel(x * cell, y * cell));
        }
        cellsPart_ = cells_.rect();
    }
    // At once, as the window's picture is, so every generation is seen.
    if (isVisible())
        repaint();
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
