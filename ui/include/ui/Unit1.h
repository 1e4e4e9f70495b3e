#pragma once
// The main window: the picture on the left, the column of parameter fields, the option
// check boxes and the Lines button on the right, and the timer that drives the dance.
// It supplies the live options the simulation reads while it works.

#include <QWidget>

#include <optional>
#include <string>

#include "picture/dance_session.h"
#include "simulation/live_options.h"
#include "simulation/random_source.h"
#include "simulation/worm_dance.h"
#include "ui/tick_error_filter.h"

class BlockedClose;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class FullScreen;
class PictureActions;
class TImage;
class TTimer;

class TForm1 : public QWidget, public LiveOptions {
    Q_OBJECT

public:
    // Builds every control and runs FormCreate.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, in the order of the form description; the window owns them.
    QPushButton* Button1;
    QLabel* Label1;
    QLineEdit* eMaxLength;
    QLabel* Label2;
    QLineEdit* eSide;
    TImage* Image1;
    QLineEdit* eRcRange;
    QLabel* rcRangeLabel;
    QLineEdit* eInterval;
    QLabel* Label3;
    QLineEdit* eNWorms;
    QLabel* Label4;
    TTimer* chaosTimer;
    QCheckBox* CBWhite;
    QCheckBox* CBBoundaries;
    QCheckBox* CBWormhate;
    QLabel* Label5;
    QLineEdit* eFadeFactor;
    QCheckBox* CBCircular;
    QCheckBox* CBSingle;

    // The event handlers. Errors escape them: the connections that call them (the
    // button's click, the timer's tick) hand those errors to the error display.
    //
    // Lines: builds a new dance from the fields, lays and paints its first generation,
    // then sets the timer's interval and turns it on unless "1 run" is checked.
    void Button1Click();
    // On creation: no dance yet.
    void FormCreate();
    // A tick: fades, grows and repaints the current dance, if there is one.
    void chaosTimerTimer();

    // The live options, read from the controls at the moment they are asked for; the
    // window hands itself to every step of its session.
    bool Boundaries() const override;
    bool Circular() const override;
    bool White() const override;
    bool Wormhate() const override;
    std::string FadeFactorText() const override;

    // The program's one random sequence (seed 1, one draw dropped), which every dance
    // of the window draws from; nothing resets it.
    RandomSource random;
    // The window's dance session on Image1, made by FormCreate.
    std::optional<DanceSession> session;
    // The current dance, or none before the first Lines.
    const cWormDance* wormDance() const { return session->Dance(); }

    // Saving and copying the picture: its context menu, Ctrl+S and Ctrl+C.
    PictureActions* pictureActions;
    // The picture alone on the whole screen: F11, or a double click on the picture.
    FullScreen* fullScreen;

private:
    // Which errors of Lines and the ticks the error box shows: a failing tick's once, not
    // at every tick.
    TickErrorFilter tickErrors_;
    // Closing the window through the window manager while an error box is open.
    std::unique_ptr<BlockedClose> blockedClose_;
};
