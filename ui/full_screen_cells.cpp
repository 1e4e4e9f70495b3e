/*
 * Samples a picture down to one colour per square cell and paints those colours back as blocks of
 * device pixels, black around them. Read takes the samples afresh and records the cell side;
 * Update relies on both when it compares a later picture with them, so it has to follow a Read of
 * the same layout. Draw changes neither, and can repaint one part at a time.
 */
#include "ui/full_screen_cells.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr QRgb kBlack = 0xFF000000u;

const QRgb* Row(const QImage& image, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y));
}

} // namespace

void FullScreenCells::Read(const QImage& picture, QSize count, int side)
{
    // Cleared first, so that an empty count or a failed allocation leaves no cells of the former
    // picture.
    Clear();
    if (count.isEmpty())
        return;
    QImage cells(count, QImage::Format_RGB32);
    // Too big to make: nothing shown, the screen black.
    if (cells.isNull())
        return;
    side_ = side;
    for (int y = 0; y < count.height(); ++y) {
        // Each cell takes its top left pixel: with a side of 4, cell (3, 2) comes from pixel (12,
        // 8). The picture must have 32-bit rows and reach that far.
        const QRgb* const from = Row(picture, y * side_);
        auto* const to = reinterpret_cast<QRgb*>(cells.scanLine(y));
        for (int x = 0; x < count.width(); ++x)
            to[x] = from[x * side_];
    }
    cells_ = cells;
}

std::vector<QRect> FullScreenCells::Update(const QImage& picture, const QRect& box)
{
    std::vector<QRect> changed;
    const QRect cells = box.intersected(cells_.rect());
    for (int y = cells.top(); y <= cells.bottom(); ++y) {
        const QRgb* const from = Row(picture, y * side_);
        auto* const to = reinterpret_cast<QRgb*>(cells_.scanLine(y));
        int first = -1;
        int last = -1;
        for (int x = cells.left(); x <= cells.right(); ++x) {
            const QRgb colour = from[x * side_];
            if (to[x] == colour)
                continue;
            to[x] = colour;
            // A short stretch of unchanged cells is swallowed by the run; with changes at 3 and 9,
            // the five between them split it only if kJoinedGap is at most 5.
            if (first >= 0 && x - last - 1 >= kJoinedGap) {
                changed.emplace_back(first, y, last - first + 1, 1);
                first = -1;
            }
            if (first < 0)
                first = x;
            last = x;
        }
        if (first >= 0)
            changed.emplace_back(first, y, last - first + 1, 1);
    }
    return changed;
}

void FullScreenCells::Clear()
{
    cells_ = QImage();
}

void FullScreenCells::Draw(QImage& target, QPoint origin, const QRect& area, const QRect& placed) const
{
    // The origin is where the area's (0, 0) lies in the target; clipping here keeps the writes
    // below inside its pixels.
    const QRect drawn = area.intersected(target.rect().translated(-origin));
    if (drawn.isEmpty())
        return;
    const int factor = cells_.isNull() ? 1 : std::max(1, placed.width() / cells_.width());
    const QRect cellsAt = cells_.isNull() ? QRect() : QRect(placed.topLeft(), cells_.size() * factor);
    // Where the cells meet the rows drawn, in columns.
    const int left = std::max(drawn.left(), cellsAt.left());
    // Both ends are inclusive. Without cells, right is at most -1 and left at least 0, so every
    // row comes out black.
    const int right = std::min(drawn.right(), cellsAt.right());
    uchar* const bits = target.bits();
    const qsizetype line = target.bytesPerLine();
    const auto bytes = static_cast<size_t>(drawn.width()) * sizeof(QRgb);
    // Which row of cells a row of the screen shows; -1 for none (all black).
    const auto cellRow = [&](int y) {
        return left <= right && y >= cellsAt.top() && y <= cellsAt.bottom() ? (y - cellsAt.top()) / factor : -1;
    };
    QRgb* previous = nullptr;
    for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
        QRgb* const row = reinterpret_cast<QRgb*>(bits + (y + origin.y()) * line) + origin.x() + drawn.left();
        const int cells = cellRow(y);
        // A row the same as the one above it: a copy.
        if (previous && cells == cellRow(y - 1)) {
            std::memcpy(row, previous, bytes);
            previous = row;
            continue;
        }
        previous = row;
        if (cells < 0) {
            std::fill_n(row, drawn.width(), kBlack);
            continue;
        }
        std::fill(row, row + (left - drawn.left()), kBlack);
        const QRgb* const colours = Row(cells_, cells);
        for (int x = left; x <= right;) {
            const int cell = (x - cellsAt.left()) / factor;
            // A block may start or end cut: with factor 5 and cells from 10, x = 17 is in cell 1
            // and fills up to 20.
            const int end = std::min(right + 1, cellsAt.left() + (cell + 1) * factor);
            std::fill(row + (x - drawn.left()), row + (end - drawn.left()), colours[cell] | kBlack);
            x = end;
        }
        std::fill(row + (right + 1 - drawn.left()), row + drawn.width(), kBlack);
    }
}
