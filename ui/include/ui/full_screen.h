#pragma once
// The window's picture on the whole screen. F11 or a double click on the picture shows it
// alone on a full-screen view of the window's screen; F11, Escape or a double click there
// returns to the window, which stays as it was all along (its size, place, fields and
// focus). The dance goes on throughout: every paint of the picture is shown on the view.
// The picture's actions (Ctrl+S, Ctrl+C, its context menu) work on the view too, and
// their dialogs and error boxes open over it, as the window's tick errors do.

#include <QObject>
#include <QPointer>

class FullScreenView;
class PictureActions;
class QAction;
class QWidget;
class TImage;

class FullScreen : public QObject {
    Q_OBJECT

public:
    FullScreen(TImage* image, QWidget* window, PictureActions* actions);

    bool IsOn() const;
    void Enter();
    void Leave();
    void Toggle();

    // Where boxes and dialogs belong: the view while it shows, otherwise the window.
    QWidget* Front() const;

    FullScreenView* const view;   // owned by the window
    QAction* const toggle;        // F11 in the window

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPicture();

    TImage* image_;
    QWidget* window_;
    PictureActions* actions_;
    QPointer<QWidget> focus_;     // the window's focused control, given back on return
};
