#include "ui/timage.h"

#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent) {}

uint32_t* TImage::Bits()
{
    if (picture_.isNull()) {
        picture_ = QImage(width(), height(), QImage::Format_RGB32);
        picture_.fill(Qt::white);
    }
    return reinterpret_cast<uint32_t*>(picture_.bits());
}

int TImage::Stride() const
{
    return static_cast<int>(picture_.bytesPerLine() / 4);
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
    if (picture_.isNull())
        return;   // the window's background shows through
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(0, 0, width(), height()), picture_);
}
