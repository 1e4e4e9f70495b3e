#pragma once
// The window's picture: a widget owning the bitmap the dance paints on. The bitmap is made
// on first use, at the widget's size and white; until then the widget shows the window's
// background. It is drawn pixel for pixel at the widget's logical size, so on a
// high-density screen every pixel becomes a crisp block, never smoothed.

#include <QImage>
#include <QWidget>

#include "simulation/picture_surface.h"

class TImage : public QWidget, public PictureSurface {
    Q_OBJECT

public:
    explicit TImage(QWidget* parent = nullptr);

    int Width() const override { return width(); }
    int Height() const override { return height(); }
    uint32_t* Bits() override;
    int Stride() const override;
    void Changed() override;

    // The bitmap as painted so far; null before the first paint.
    const QImage& Picture() const { return picture_; }

signals:
    // After every paint of the bitmap, once it is shown.
    void Painted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};
