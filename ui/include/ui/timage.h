#pragma once
// The window's picture: a widget owning the bitmap the dance paints on. The bitmap is made
// on first use, at the widget's size and white, and keeps that size for the rest of the
// run, whatever becomes of the widget's; until then the widget shows the window's
// background. It is drawn pixel for pixel at its own size in logical pixels, so on a
// high-density screen every pixel becomes a crisp block, never smoothed.

#include <optional>

#include <QImage>
#include <QWidget>

#include "picture/picture_surface.h"
#include "picture_qt/image_surface.h"

class TImage : public QWidget, public PictureSurface {
    Q_OBJECT

public:
    explicit TImage(QWidget* parent = nullptr);

    // The widget's size, which the grid of a new dance follows. Painting clips against the
    // bitmap's own size, which Canvas() carries.
    int Width() const override { return width(); }
    int Height() const override { return height(); }
    Bitmap Canvas() override;
    void Changed() override;

    // The bitmap as painted so far; null before the first paint.
    const QImage& Picture() const;

signals:
    // After every paint of the bitmap, once it is shown.
    void Painted();
    // A double click with the left button.
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::optional<ImageSurface> bitmap_;   // made on first use
};
