#pragma once
// The window's picture on the whole screen. F11 or a double click on the picture shows it
// alone on a full-screen view of the window's screen; F11, Escape or a double click there
// returns to the window, which stays as it was all along (its size, place, fields and
// focus). The dance goes on throughout: every paint of the picture is shown on the view,
// only the part of it the dance's cells cover (the strip beyond, which no whole cell
// covers, holds the picture's ground, not the dance), every cell as the largest whole
// number of screen pixels that fits.
// The picture's actions (Ctrl+S, Ctrl+C, its context menu) work on the view too, and
// their dialogs and error boxes open over it, as the window's tick errors do.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>

class FullScreenView;
class PictureActions;
class QAction;
class QWidget;
class TImage;

class FullScreen : public QObject {
    Q_OBJECT

public:
    // The part of the picture, from its top-left corner, that a dance's cells cover, and
    // a cell's edge in pixels.
    struct Cells {
        QSize cover;
        int side = 1;
    };

    // `cells` tells the cells of the dance which painted the picture last; it is asked
    // after each paint, between steps.
    FullScreen(TImage* image, QWidget* window, PictureActions* actions, std::function<Cells()> cells);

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
    bool InSight() const;
    void ShowPicture();
    void ShowChanged(const QRect& changed);

    TImage* image_;
    QWidget* window_;
    PictureActions* actions_;
    std::function<Cells()> cells_;
    Cells shownCells_;            // what `cells` told at the last paint
    QPointer<QWidget> focus_;     // the window's focused control, given back on return
};
