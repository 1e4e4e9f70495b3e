#pragma once
// The main window: the picture on the left, the column of parameter fields, the option
// check boxes and the Lines button on the right, and the timer that drives the dance.
// It hands each step the options (the check boxes and the Fade factor) as they are when
// the step starts.
//
// Lines and the ticks run as steps of a thread of their own, so the window keeps
// repainting, moving, resizing and closing however long a step takes. The user-interface
// thread owns the controls, the timer, the error box and the queue of waiting steps; the
// step thread owns the session (the dance, the random source, the bitmap) from the start
// of a step until its end is collected here. The order of events is the one a single
// thread gives: a step works with the options as they were when it started (taken here, as no event could change them while a handler ran); a press of Lines or a
// tick that comes while a step runs waits until it has ended (at most one of each); the
// step's picture is shown, then its error box opens, then the next waiting step starts.
// Closing the window hides it at once; the program then ends without waiting for a step
// that still runs (see main.cpp).

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "picture/dance_session.h"
#include "platform/step_thread.h"
#include "simulation/dance_options.h"
#include "simulation/random_source.h"
#include "simulation/worm_dance.h"
#include "ui/tick_error_filter.h"
#include "ui/waiting_steps.h"

class BlockedClose;
class ClientArea;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class FullScreen;
class PictureActions;
class TImage;
class TTimer;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds every control and runs FormCreate.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The designed client area, which scrolls where the screen is too small for it.
    ClientArea* clientArea;
    // The controls, in the order of the form description, on the client area.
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

    // The event handlers. Each starts its step on the step thread, or, while a step runs,
    // leaves it waiting; the step's end is handled here on the user-interface thread,
    // which shows its picture and hands its error to the error display.
    //
    // Lines: reads the fields and the options now; the step builds a new dance from
    // them, lays and paints its first generation; at its end the timer gets its interval
    // and is turned on unless "1 run" is checked.
    void Button1Click();
    // On creation: no dance yet.
    void FormCreate();
    // A tick: fades, grows and repaints the current dance, if there is one, with the live
    // options as they are when the tick starts.
    void chaosTimerTimer();

    // Whether a step runs (started, its end not yet handled).
    bool StepBusy() const { return steps_->Busy(); }
    // Waits for the running step and handles its end here, then does the same for every
    // step waiting behind it, without running the event loop: for tests, which check each
    // step's outcome with no other event in between.
    void Settle();
    // Called on the step thread as each step begins; tests hold a step there.
    std::function<void()> beforeEachStep;

    // The check boxes and the Fade factor's text as they are now, for a step.
    DanceOptions OptionsNow() const;

    // The program's one random sequence (seed 1, one draw dropped), which every dance
    // of the window draws from; nothing resets it. The step thread's while a step runs.
    RandomSource random;
    // The window's dance session on Image1, made by FormCreate. The step thread's while a
    // step runs.
    std::optional<DanceSession> session;
    // The current dance, or none before the first Lines. Only while no step runs.
    const cWormDance* wormDance() const { return session->Dance(); }

    // Saving and copying the picture: its context menu, Ctrl+S and Ctrl+C.
    PictureActions* pictureActions;
    // The picture alone on the whole screen: F11, or a double click on the picture.
    FullScreen* fullScreen;

signals:
    // After a step's end has been handled: its picture shown, its error box open.
    void LinesEnded();
    void TickEnded();

private:
    enum class StepKind { Lines, Tick };

    void StartLines(LinesPress press);
    void StartTick();
    void StartWaiting();
    // Called in the event loop once the step thread has told of a step's end.
    void StepEnded();
    void EndStep(std::exception_ptr error);
    void EndLines(std::exception_ptr error);
    void EndTick(std::exception_ptr error);
    void BeforeStep() const;

    // The steps' thread, and what waits for it.
    std::unique_ptr<StepThread> steps_;
    StepKind running_ = StepKind::Tick;
    WaitingSteps waiting_;
    bool busyCursor_ = false;   // shown while Lines builds: a dance of very many worms takes seconds
    // Which errors of Lines and the ticks the error box shows: a failing tick's once, not
    // at every tick.
    TickErrorFilter tickErrors_;
    // Closing the window through the window manager while an error box is open.
    std::unique_ptr<BlockedClose> blockedClose_;
};
