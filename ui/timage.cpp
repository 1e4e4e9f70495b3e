#include "ui/timage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::StepStarts()
{
    stepSize_ = size();
    changed_ = false;
}

Bitmap TImage::Canvas()
{
    if (!bitmap_) {
        bitmap_.emplace(stepSize_.width(), stepSize_.height());
        fresh_ = true;
    }
    return bitmap_->Canvas();
}

void TImage::Changed()
{
    changed_ = true;
}

void TImage::StepEnded(const QRect& changed)
{
    // Kept until shown: a step may write pixels and fail before its paint is whole.
    unshown_ |= changed;
    if (!changed_)
        return;
    changed_ = false;
    shown_ = bitmap_->Image();
    lastChanged_ = fresh_ ? shown_.rect() : unshown_.intersected(shown_.rect());
    unshown_ = QRect();
    // From now on every paint covers the whole widget, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Painted at once, so every generation is seen even when the ticks come as fast as
    // the steps can take them; only what changed, with a pixel round it for a scale that
    // spreads a pixel over parts of device pixels.
    if (fresh_)
        repaint();
    else if (!lastChanged_.isEmpty())
        repaint(lastChanged_.adjusted(-1, -1, 1, 1));
    fresh_ = false;
    emit Painted();
}

void TImage::paintEvent(QPaintEvent*)
{
    if (shown_.isNull())
        return;   // the window's background shows through
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect drawn(QPoint(0, 0), shown_.size());
    painter.drawImage(drawn, shown_);
    // A widget grown since the bitmap was made shows the window's background beyond it.
    for (const QRect& beyond : QRegion(rect()).subtracted(drawn))
        painter.fillRect(beyond, palette().color(QPalette::Window));
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit DoubleClicked();
}
