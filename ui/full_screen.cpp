#include "ui/full_screen.h"

#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <utility>

#include "ui/full_screen_view.h"
#include "ui/picture_actions.h"
#include "ui/timage.h"

FullScreen::FullScreen(TImage* image, QWidget* window, PictureActions* actions, std::function<Cells()> cells)
    : QObject(window),
      view(new FullScreenView(window)),
      toggle(new QAction(QStringLiteral("Full screen"), this)),
      image_(image),
      window_(window),
      actions_(actions),
      cells_(std::move(cells))
{
    // A window of its own, not a control of the main window; it goes with the main window.
    view->setWindowFlag(Qt::Window);
    view->setAccessibleName(QStringLiteral("Picture"));
    view->addAction(actions->save);
    view->addAction(actions->copy);
    view->addAction(actions->record);
    actions->AddMenuTo(view);

    toggle->setShortcut(QKeySequence(Qt::Key_F11));
    toggle->setShortcutContext(Qt::WindowShortcut);
    window->addAction(toggle);
    connect(toggle, &QAction::triggered, this, &FullScreen::Toggle);
    connect(image, &TImage::DoubleClicked, this, &FullScreen::Enter);
    connect(view, &FullScreenView::LeaveAsked, this, &FullScreen::Leave);
    // The view goes with the window: were the window closed behind it, nothing would be
    // left to return to.
    window->installEventFilter(this);
    connect(image, &TImage::Painted, this, [this] {
        // Asked now, while no step runs, and kept with the picture: F11 may come while a
        // step owns the dance, and a Lines that fails before it paints leaves a new dance
        // behind the old picture.
        const Cells cells = cells_();
        const bool sameCells = cells.cover == shownCells_.cover && cells.side == shownCells_.side;
        shownCells_ = cells;
        // Only what the paint changed, where the cells shown are the same.
        if (IsOn() && sameCells)
            ShowChanged(image_->LastChanged());
        else if (IsOn())
            ShowPicture();
    });
}

bool FullScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Hide && IsOn()) {
        view->hide();
        view->SetPicture({}, {});
        actions_->OpenOver(window_);
    }
    return QObject::eventFilter(watched, event);
}

bool FullScreen::IsOn() const
{
    return view->isVisible();
}

QWidget* FullScreen::Front() const
{
    return IsOn() ? static_cast<QWidget*>(view) : window_;
}

void FullScreen::ShowPicture()
{
    view->SetPicture(image_->Picture(), shownCells_.cover, shownCells_.side);
}

void FullScreen::ShowChanged(const QRect& changed)
{
    view->ShowChanged(image_->Picture(), shownCells_.cover, shownCells_.side, changed);
}

bool FullScreen::InSight() const
{
    // Minimised by the window manager, the view is still visible to Qt, yet out of sight.
    return IsOn() && !view->isMinimized();
}

void FullScreen::Enter()
{
    // A minimised view is shown again, as if it were off: F11 or a double click in the
    // window must bring the picture to the screen, not take away what is out of sight.
    if (InSight())
        return;
    focus_ = window_->focusWidget();
    // On the screen the window is on.
    QScreen* const screen = window_->screen();
    view->setScreen(screen);
    view->setGeometry(screen->geometry());
    ShowPicture();
    view->showFullScreen();
    view->activateWindow();
    view->setFocus();
    actions_->OpenOver(view);
}

void FullScreen::Leave()
{
    if (!IsOn())
        return;
    actions_->OpenOver(window_);
    view->hide();
    // The view holds no copy of the picture while hidden, so painting need not make one.
    view->SetPicture({}, {});
    // Asked of the window system directly: while the hidden view still has the focus, Qt
    // counts the window it belongs to as active already and would not ask.
    if (QWindow* const handle = window_->windowHandle())
        handle->requestActivate();
    if (focus_)
        focus_->setFocus();
}

void FullScreen::Toggle()
{
    if (InSight())
        Leave();
    else
        Enter();
}
