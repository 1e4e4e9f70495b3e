#pragma once
// A picture alone on the whole screen: the part of it it is told to show, made of square
// cells of one colour each, every cell shown as the largest whole number of screen pixels
// that fits, a crisp square (never smoothed), centred on black. The widget shows whatever
// it is given and knows nothing of where it comes from.
// F11, Escape, a double click and closing it ask to leave; whoever shows it decides what that means.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "ui/full_screen_cells.h"

#include "ui/full_screen_cells.h"

class FullScreenView : public QWidget {
    Q_OBJECT

public:
    explicit FullScreenView(QWidget* parent = nullptr);

    // Shown at once: the part of `picture` of `part` pixels from its top-left corner (as
    // much of it as the picture holds), in cells of `cell` x `cell` pixels from that corner
    // (each read at its first pixel; pixels beyond the last whole cell are left out); a
    // null picture or an empty part leaves the screen black.
    void SetPicture(const QImage& picture, QSize part, int cell = 1);
    // Shown at once as SetPicture(picture, part, cell) would, where only the pixels of
    // `changed` differ from the picture shown: only the cells they touch are read again and
    // only the squares of those that changed colour are drawn again (all of the screen when
    // the part shown or the cell is another).
    void ShowChanged(const QImage& picture, QSize part, int cell, const QRect& changed);
    const QImage& Picture() const { return picture_; }
    // The part of the picture shown.
    QRect Part() const { return part_; }

    // Where a picture of `picture` pixels lies on an area of `area` pixels: scaled by the
    // largest whole factor that fits (1 when even the picture itself does not fit, which
    // then shows its middle), centred.
    static QRect Placement(QSize picture, QSize area);
    // The widget's pixels (logical ones, at `ratio` device pixels each) that show `pixels`
    // of the picture, `part` of it placed at `placed` in device pixels: rounded out, so a
    // pixel shown in part counts whole.
    static QRect OnScreen(const QRect& pixels, const QRect& part, const QRect& placed, qreal ratio);

signals:
    void LeaveAsked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The widget's size in device pixels.
    QSize DeviceArea() const;

    QImage picture_;
    QRect part_;
    int cell_ = 1;   // a cell's edge in the picture's pixels
    FullScreenCells cells_;
};
