#pragma once
// The window's designed client area, in a scroll area that fills the window. Where the
// work area of the window's screen holds the designed window, the window is exactly as
// designed and shrinks no smaller, the scroll bars never showing; where it does not (an
// 800 x 600 screen, a large scale factor), the window fits the work area and the client
// area scrolls inside it, following the keyboard focus, so every control stays in reach.

#include <QScrollArea>
#include <QSize>

class ClientArea : public QScrollArea {
    Q_OBJECT

public:
    // Fills `window` and holds `client`, the controls' widget, of the `designed` size;
    // `frame` is the designed frame's size, taken until the window manager's own is known.
    ClientArea(QWidget* window, QWidget* client, QSize designed, QSize frame);

    // Sets the window's minimum size for the screen it is on, and shrinks a window larger
    // than that screen's work area to fit it. Done again as the window moves.
    void FitScreen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QSize designed_;
    QSize frame_;
    bool followsScreen_ = false;
    bool fitted_ = false;   // fitted to a screen too small for the designed window
};
