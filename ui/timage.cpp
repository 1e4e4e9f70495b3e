#include "ui/timage.h"

#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent) {}

Bitmap TImage::Canvas()
{
    if (!bitmap_)
        bitmap_.emplace(width(), height());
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
    painter.drawImage(QRect(0, 0, width(), height()), picture);
}
