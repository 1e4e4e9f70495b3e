#include "ui/timage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

TImage::TImage(QWidget* parent) : QWidget(parent) {}

Bitmap TImage::Canvas()
{
    if (!bitmap_) {
        bitmap_.emplace(width(), height());
        // From now on every paint covers the whole widget, so Qt need not clear it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    return bitmap_->Canvas();
}

const QImage& TImage::Picture() const
{
    static const QImage kNone;
    return bitmap_ ? bitmap_->Image() : kNone;
}

void TImage::Changed()
{
    // Painted at once, so every generation is seen even when the ticks come as fast as
    // the handler can take them.
    repaint();
    emit Painted();
}

void TImage::paintEvent(QPaintEvent*)
{
    const QImage& picture = Picture();
    if (picture.isNull())
        return;   // the window's background shows through
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect drawn(QPoint(0, 0), picture.size());
    painter.drawImage(drawn, picture);
    // A widget grown since the bitmap was made shows the window's background beyond it.
    for (const QRect& beyond : QRegion(rect()).subtracted(drawn))
        painter.fillRect(beyond, palette().color(QPalette::Window));
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit DoubleClicked();
}
