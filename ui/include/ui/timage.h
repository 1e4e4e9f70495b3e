#pragma once
// The window's picture: a widget owning the bitmap the dance paints on. The bitmap is made
// on first use, at the widget's size and white, and keeps that size for the rest of the
// run, whatever becomes of the widget's; until then the widget shows the window's
// background. It is drawn pixel for pixel at its own size in logical pixels, so on a
// high-density screen every pixel becomes a crisp block, never smoothed.
//
// The dance paints off the user-interface thread, in a step of the window's step thread
// (StepStarts .. StepEnded): then the bitmap, the size and the record of a paint are the
// step's, and the widget shows the picture of the last step that painted, which it holds
// as an implicitly shared copy (painting makes the bitmap its own again before it writes),
// so the screen only ever shows a whole paint.

#include <optional>

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "picture/picture_surface.h"
#include "picture_qt/image_surface.h"

class TImage : public QWidget, public PictureSurface {
    Q_OBJECT

public:
    explicit TImage(QWidget* parent = nullptr);

    // The widget's size as the step started, which the grid of a new dance follows.
    // Painting clips against the bitmap's own size, which Canvas() carries.
    int Width() const override { return stepSize_.width(); }
    int Height() const override { return stepSize_.height(); }
    Bitmap Canvas() override;
    // A whole paint is done; it is shown when the step has ended.
    void Changed() override;

    // On the user-interface thread, before and after each step.
    void StepStarts();
    // Shows the step's last whole paint, if it made one; `changed` holds the pixels the
    // step's paints wrote (DanceSession::TakeChanged), and only those are drawn again.
    void StepEnded(const QRect& changed);

    // The picture shown: the last whole paint; null before the first.
    const QImage& Picture() const { return shown_; }
    // The pixels of the picture shown that differ from the one shown before it (all of
    // it for the first).
    const QRect& LastChanged() const { return lastChanged_; }

signals:
    // After every paint of the bitmap, once it is shown.
    void Painted();
    // A double click with the left button.
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::optional<ImageSurface> bitmap_;   // made on first use; the step's while one runs
    QSize stepSize_;
    bool changed_ = false;                 // a step painted
    bool fresh_ = false;                   // the bitmap is new since the last paint shown
    QRect unshown_;                        // pixels written since the last paint shown
    QRect lastChanged_;
    QImage shown_;
};
