#include "ui/client_area.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

namespace {

// Room kept around the focused control when the area scrolls to it.
constexpr int kFocusMargin = 8;

} // namespace

ClientArea::ClientArea(QWidget* window, QWidget* client, QSize designed, QSize frame)
    : QScrollArea(window), window_(window), designed_(designed), frame_(frame)
{
    setFrameShape(QFrame::NoFrame);
    // The controls take the focus, one after another; the area itself is no stop.
    setFocusPolicy(Qt::NoFocus);
    client->setMinimumSize(designed);
    // Filling a larger window, as the designed window's own background did.
    setWidgetResizable(true);
    setWidget(client);
    setGeometry(window->rect());
    window->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && widget()->isAncestorOf(now))
            ensureWidgetVisible(now, kFocusMargin, kFocusMargin);
    });
}

void ClientArea::FitScreen()
{
    const QScreen* const screen = window_->screen();
    if (!screen)
        return;
    const QSize frame = window_->frameGeometry().size() - window_->size();
    const QSize room = screen->availableGeometry().size() - (frame.isEmpty() ? frame_ : frame);
    QSize fits = designed_;
    // Where one way scrolls, its scroll bar takes room the other way too, if there is any.
    if (designed_.height() > room.height())
        fits.rwidth() += verticalScrollBar()->sizeHint().width();
    if (designed_.width() > room.width())
        fits.rheight() += horizontalScrollBar()->sizeHint().height();
    fits = fits.boundedTo(room);
    if (window_->minimumSize() != fits)
        window_->setMinimumSize(fits);
    if (fits == designed_) {
        // Back from a screen too small for it: as designed again.
        if (fitted_)
            window_->resize(designed_);
        fitted_ = false;
    } else {
        fitted_ = true;
        if (window_->width() > room.width() || window_->height() > room.height())
            window_->resize(window_->size().boundedTo(room));
    }
}

bool ClientArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(window_->rect());
            break;
        case QEvent::Show:
            if (!followsScreen_ && window_->windowHandle()) {
                connect(window_->windowHandle(), &QWindow::screenChanged, this, &ClientArea::FitScreen);
                followsScreen_ = true;
            }
            FitScreen();
            break;
        case QEvent::Move:
            // The window manager's frame is known once it has placed the window.
            FitScreen();
            break;
        default:
            break;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}
