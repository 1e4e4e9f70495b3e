#include "ui/full_screen_view.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>

namespace {

// The cells are read from RGB32 rows.
QImage Rgb32(const QImage& picture)
{
    if (picture.isNull() || picture.format() == QImage::Format_RGB32)
        return picture;
    return picture.convertToFormat(QImage::Format_RGB32);
}

// Formats whose opaque pixels are RGB32's.
bool WritableFormat(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
           || format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

FullScreenView::FullScreenView(QWidget* parent) : QWidget(parent)
{
    // Every paint covers the whole widget, picture and black around it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // It takes the keys itself, having no control to give them to.
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("Form1"));
}

void FullScreenView::SetPicture(const QImage& picture, QSize part, int cell)
{
    picture_ = Rgb32(picture);
    part_ = QRect(QPoint(0, 0), part).intersected(picture_.rect());
    cell_ = std::max(1, cell);
    cells_.Read(picture_, QSize(part_.width() / cell_, part_.height() / cell_), cell_);
    // At once, as the window's picture is, so every generation is seen.
    if (isVisible())
        repaint();
}

void FullScreenView::ShowChanged(const QImage& picture, QSize part, int cell, const QRect& changed)
{
    const QRect newPart = QRect(QPoint(0, 0), part).intersected(picture.rect());
    if (newPart != part_ || std::max(1, cell) != cell_ || !isVisible()) {
        SetPicture(picture, part, cell);
        return;
    }
    picture_ = Rgb32(picture);
    if (changed.isEmpty() || cells_.Image().isNull())
        return;
    // The cells the changed pixels touch, their corners included; of those, only the ones
    // that now show another colour are drawn again.
    const QRect touched(QPoint(changed.left() / cell_, changed.top() / cell_),
                        QPoint(changed.right() / cell_, changed.bottom() / cell_));
    const qreal ratio = devicePixelRatioF();
    const QRect all = cells_.Image().rect();
    const QRect placed = Placement(all.size(), DeviceArea());
    // At a fractional scale Qt rounds the logical pixels drawn to device ones either way:
    // a pixel's margin round each run keeps its squares' edges.
    const int margin = ratio == std::floor(ratio) ? 0 : 1;
    QRegion screen;
    for (const QRect& run : cells_.Update(picture_, touched))
        screen += OnScreen(run, all, placed, ratio).adjusted(-margin, -margin, margin, margin).intersected(rect());
    if (!screen.isEmpty())
        repaint(screen);
}

QSize FullScreenView::DeviceArea() const
{
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

QRect FullScreenView::OnScreen(const QRect& pixels, const QRect& part, const QRect& placed, qreal ratio)
{
    const QRect shown = pixels.intersected(part);
    if (shown.isEmpty() || part.isEmpty())
        return {};
    // Device pixels first, as the picture is placed, then logical ones.
    const qreal scaleX = qreal(placed.width()) / part.width();
    const qreal scaleY = qreal(placed.height()) / part.height();
    const qreal left = placed.left() + (shown.left() - part.left()) * scaleX;
    const qreal top = placed.top() + (shown.top() - part.top()) * scaleY;
    const qreal right = placed.left() + (shown.left() + shown.width() - part.left()) * scaleX;
    const qreal bottom = placed.top() + (shown.top() + shown.height() - part.top()) * scaleY;
    const QPoint from(static_cast<int>(std::floor(left / ratio)), static_cast<int>(std::floor(top / ratio)));
    const QPoint to(static_cast<int>(std::ceil(right / ratio)), static_cast<int>(std::ceil(bottom / ratio)));
    return {from, QSize(to.x() - from.x(), to.y() - from.y())};
}

QRect FullScreenView::Placement(QSize picture, QSize area)
{
    if (picture.isEmpty())
        return {};
    const int factor = std::max(1, std::min(area.width() / picture.width(), area.height() / picture.height()));
    const QSize scaled = picture * factor;
    return {QPoint((area.width() - scaled.width()) / 2, (area.height() - scaled.height()) / 2), scaled};
}

void FullScreenView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // In device pixels, so that the squares stay whole on a screen of any density.
    const qreal ratio = devicePixelRatioF();
    const QRect area(QPoint(0, 0), DeviceArea());
    const QRect placed = Placement(cells_.Image().size(), area.size());
    QRegion drawn;
    for (const QRect& logical : event->region()) {
        const QRectF device(QPointF(logical.topLeft()) * ratio, QSizeF(logical.size()) * ratio);
        const QPoint from(static_cast<int>(std::floor(device.left())), static_cast<int>(std::floor(device.top())));
        const QPoint to(static_cast<int>(std::ceil(device.right())), static_cast<int>(std::ceil(device.bottom())));
        drawn += QRect(from, QSize(to.x() - from.x(), to.y() - from.y())).intersected(area);
    }
    // Straight into the pixels painted on, where they are an image the painter reaches
    // without scaling (the window's own, or the one a grab paints): the cells are then
    // written once, with no copy between. The painter's own clip still bounds them.
    QPaintEngine* const engine = painter.paintEngine();
    const QTransform toDevice = painter.deviceTransform();
    const QPointF origin = toDevice.map(QPointF(0, 0));
    QPaintDevice* const device = engine ? engine->paintDevice() : nullptr;
    if (engine && engine->type() == QPaintEngine::Raster && device && device->devType() == QInternal::Image
        && toDevice.type() <= QTransform::TxScale && toDevice.m11() == ratio && toDevice.m22() == ratio
        && origin == origin.toPoint() && WritableFormat(static_cast<QImage*>(device)->format())) {
        auto* const target = static_cast<QImage*>(device);
        const QRegion clip = engine->systemClip();
        if (!clip.isEmpty())
            drawn &= clip.translated(-origin.toPoint());
        painter.end();
        for (const QRect& part : drawn)
            cells_.Draw(*target, origin.toPoint(), part, placed);
        return;
    }
    // Elsewhere, through an image of the part drawn, shown pixel for pixel.
    const QRect bounds = drawn.boundingRect();
    if (bounds.isEmpty())
        return;
    QImage part(bounds.size(), QImage::Format_RGB32);
    cells_.Draw(part, -bounds.topLeft(), bounds, placed);
    painter.scale(1 / ratio, 1 / ratio);
    painter.drawImage(bounds.topLeft(), part);
}

void FullScreenView::showEvent(QShowEvent* event)
{
    // At a fractional scale the widget's whole logical pixels may fall short of the screen
    // (1280 device pixels at 1.75 are 731 logical ones, which paint 1279), and Qt never
    // paints the device pixels left over. On X they show the window's background, which
    // Qt leaves unset, so whatever lay there before would show through: make it black.
    // Pixel 0 is black in the true-colour visuals Qt's windows use.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection() && internalWinId() != 0) {
        const uint32_t black[] = {0};
        xcb_change_window_attributes(x11->connection(), static_cast<xcb_window_t>(internalWinId()),
                                     XCB_CW_BACK_PIXEL, black);
        xcb_flush(x11->connection());
    }
    QWidget::showEvent(event);
}

void FullScreenView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F11) {
        emit LeaveAsked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FullScreenView::closeEvent(QCloseEvent* event)
{
    // Closed from outside (the window manager): leaving, as F11 would.
    event->ignore();
    emit LeaveAsked();
}

void FullScreenView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit LeaveAsked();
}
