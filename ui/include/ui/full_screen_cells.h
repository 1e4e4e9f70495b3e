#pragma once
// The cells of a picture as the full screen shows them, one pixel a cell (each read at the
// cell's first pixel), and their drawing: each cell a square of one colour and whole
// pixels, written straight into the pixels of an image (the screen's own), black around
// them. Reading the cells again tells which of them changed colour, so that only those need
// drawing again.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

class FullScreenCells {
public:
    // Runs of fewer unchanged cells than this between changed ones in a row are drawn
    // again with them: every rectangle drawn is a request to the X server, which costs
    // more than the few pixels it would spare.
    static constexpr int kJoinedGap = 3;

    // Reads the `count` cells of `picture` (RGB32), cells of `side` x `side` pixels from
    // its top-left corner; none when `count` is empty.
    void Read(const QImage& picture, QSize count, int side);
    // Reads the cells within `box` (in cells) again from `picture`, laid out as the one
    // read last, and tells those whose colour changed: rectangles of cells, one row high,
    // left to right in each row and the rows from the top, each a run of changed cells
    // (with the short runs of unchanged ones between them, kJoinedGap).
    std::vector<QRect> Update(const QImage& picture, const QRect& box);
    // Releases the cells; none until read again.
    void Clear();

    // Writes the pixels of `area` of a screen on which the cells lie at `placed` (each a
    // square of placed's width over the cells' count, on black) into `target` (RGB32 or
    // ARGB32_Premultiplied), whose pixel `origin` is the screen's top-left corner; the part
    // of `area` beyond `target` is left out.
    void Draw(QImage& target, QPoint origin, const QRect& area, const QRect& placed) const;

    // One pixel a cell; null when there are none.
    const QImage& Image() const { return cells_; }

private:
    QImage cells_;
    int side_ = 1;
};
