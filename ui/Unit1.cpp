#include "ui/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <limits>

#include "platform/convert.h"
#include "platform/worker_threads.h"
#include "simulation/defaults.h"
#include "ui/blocked_close.h"
#include "ui/error_display.h"
#include "ui/full_screen.h"
#include "ui/picture_actions.h"
#include "ui/thread_wake_up.h"
#include "ui/timage.h"
#include "ui/ttimer.h"

// The icon is compiled into this library; a static library's resources are registered
// only when asked for by name, and only outside any namespace.
static void RegisterIcon()
{
    Q_INIT_RESOURCE(wormdance);
}

namespace {

// The window as designed, in pixels at 96 dpi; Qt scales it on denser screens. The
// client area is the designed outer size (926 x 615) less the frame of the desktop it was
// designed on: a 4-pixel sizeable border on each side and a 19-pixel caption.
constexpr int kOuterWidth = 926;
constexpr int kOuterHeight = 615;
constexpr int kClientWidth = kOuterWidth - 2 * 4;
constexpr int kClientHeight = kOuterHeight - 2 * 4 - 19;
constexpr int kLeft = 44;
constexpr int kTop = 91;

// Where the window opens: its designed place when the whole window, frame and all (its
// frame is not known before the window is on the screen, so the designed one), fits there
// in the screen's available area; otherwise that area's top-left corner, so that as much
// of it as the screen holds shows, its caption first.
QPoint OpeningPlace(const QRect& available)
{
    const QRect designed(kLeft, kTop, kOuterWidth, kOuterHeight);
    return available.contains(designed) ? designed.topLeft() : available.topLeft();
}

// The designed face's metrics: Liberation Sans has Arial's, the usual stand-in, and the
// designed captions fit it to a pixel or two. Where it is missing, the system's sans serif.
QFont DesignedFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

template <class Control>
Control* Place(Control* control, int left, int top, int width, int height)
{
    control->setGeometry(left, top, width, height);
    return control;
}

// A label as the designed ones are: sized to its caption (their designed widths are the
// captions' widths in the designed face), from its designed place.
QLabel* Caption(const QString& text, QWidget* window, int left, int top)
{
    auto* label = new QLabel(text, window);
    label->setGeometry(left, top, label->sizeHint().width(), 13);
    return label;
}

// An edit field without a limit on its text, as designed.
QLineEdit* Field(const char* text, QWidget* window, int left, int top)
{
    auto* field = new QLineEdit(QString::fromLatin1(text), window);
    field->setMaxLength(std::numeric_limits<int>::max());
    return Place(field, left, top, 57, 21);
}

// The part of the picture a dance's cells cover, from its top-left corner: its grid's rows
// run along x and its columns along y, each cell a square of `side` pixels. None without
// a dance.
QSize CellsCover(const cWormDance* dance)
{
    if (!dance || dance->side <= 0)
        return {};
    return {dance->rows * dance->side, dance->cols * dance->side};
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent)
{
    RegisterIcon();
    setWindowTitle(QStringLiteral("Form1"));
    // The taskbar names the program by the application's title, as the error boxes do;
    // the caption alone says "Form1". On X a taskbar button and an iconified window show
    // the window's icon name.
    setWindowIconText(ErrorDisplay::Title());
    setWindowIcon(QIcon(QStringLiteral(":/wormdance.png")));
    setFont(DesignedFont());
    // The designed check boxes hold their captions close to the box; the style's own
    // spacing would push "Boundaries" past its control's edge.
    setStyleSheet(QStringLiteral("QCheckBox { spacing: 3px; }"));

    // Created in the designed order; no layout, so every control keeps its place when the
    // window is resized.
    Label1 = Caption(QStringLiteral("Length"), this, 832, 16);
    Label2 = Caption(QStringLiteral("Pixel size"), this, 832, 72);
    Image1 = Place(new TImage(this), 16, 16, kDefaults.pictureEdge, kDefaults.pictureEdge);
    rcRangeLabel = Caption(QStringLiteral("* lastVal"), this, 832, 128);
    Label3 = Caption(QStringLiteral("Interval"), this, 832, 184);
    Label4 = Caption(QStringLiteral("N worms"), this, 832, 240);
    Label5 = Caption(QStringLiteral("Fade factor"), this, 832, 296);
    Button1 = Place(new QPushButton(QStringLiteral("Lines"), this), 832, 544, 75, 25);
    eMaxLength = Field(kDefaults.maxLength, this, 832, 40);
    eSide = Field(kDefaults.side, this, 832, 96);
    eRcRange = Field(kDefaults.rcRange, this, 832, 152);
    eInterval = Field(kDefaults.interval, this, 832, 208);
    eNWorms = Field(kDefaults.nWorms, this, 832, 264);
    CBWhite = Place(new QCheckBox(QStringLiteral("White"), this), 832, 440, 73, 17);
    CBBoundaries = Place(new QCheckBox(QStringLiteral("Boundaries"), this), 832, 464, 73, 17);
    CBWormhate = Place(new QCheckBox(QStringLiteral("Wormhate"), this), 832, 488, 73, 17);
    eFadeFactor = Field(kDefaults.fadeFactor, this, 832, 320);
    CBCircular = Place(new QCheckBox(QStringLiteral("Circular"), this), 832, 416, 81, 17);
    CBSingle = Place(new QCheckBox(QStringLiteral("1 run"), this), 832, 392, 57, 17);
    // Return presses the button when it has the focus, as Space does.
    Button1->setAutoDefault(true);

    chaosTimer = new TTimer(this);
    chaosTimer->SetEnabled(false);
    chaosTimer->SetInterval(static_cast<uint32_t>(StrToInt(kDefaults.interval)));
    chaosTimer->SetOnTimer([this] { chaosTimerTimer(); });

    QWidget* const tabOrder[] = {Button1, eMaxLength, eSide, eRcRange, eInterval, eNWorms,
                                 CBWhite, CBBoundaries, CBWormhate, eFadeFactor, CBCircular,
                                 CBSingle};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // The first control in tab order has the focus when the window first becomes active.
    Button1->setFocus();

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    pictureActions = new PictureActions(Image1, this);
    fullScreen = new FullScreen(
        Image1, this, pictureActions, [this] { return CellsCover(wormDance()); },
        [this] {
            const PixelBox changed = session->TakeChanged();
            return QRect(changed.left, changed.top, changed.Width(), changed.Height());
        });

    // The controls keep their places, so a smaller window would only hide some of them.
    setMinimumSize(kClientWidth, kClientHeight);
    resize(kClientWidth, kClientHeight);
    if (const QScreen* opensOn = screen())
        move(OpeningPlace(opensOn->availableGeometry()));

    blockedClose_ = std::make_unique<BlockedClose>(this);

    // Told of a step's end on the step thread; handled here, in the event loop. The wake-up,
    // a child, outlives the step thread, which the destructor ends first.
    const ThreadWakeUp* stepEnds = new ThreadWakeUp([this] { StepEnded(); }, this);
    steps_ = std::make_unique<StepThread>([stepEnds] { stepEnds->Give(); });

    FormCreate();
}

TForm1::~TForm1()
{
    // Waits for a step that still runs: the session, the random source and the bitmap it
    // uses go only after it.
    steps_.reset();
    if (busyCursor_)
        QApplication::restoreOverrideCursor();
}

void TForm1::FormCreate()
{
    // The decimal separator would be set to "." here; the conversions read "." whatever
    // the locale, so there is nothing to set. No dance yet.
    session.emplace(random, *Image1, WorkerThreadCount());
}

void TForm1::Button1Click()
{
    try {
        LinesPress press;
        press.fields.dance.nWorms = eNWorms->text().toStdString();
        press.fields.dance.side = eSide->text().toStdString();
        press.fields.dance.maxLength = eMaxLength->text().toStdString();
        press.fields.dance.rcRange = eRcRange->text().toStdString();
        press.fields.interval = eInterval->text().toStdString();
        press.fields.single = CBSingle->isChecked();
        press.options = OptionsNow();
        if (steps_->Busy()) {
            waiting_.Press(std::move(press));
            return;
        }
        StartLines(std::move(press));
    } catch (...) {
        EndLines(std::current_exception());
    }
}

void TForm1::chaosTimerTimer()
{
    if (steps_->Busy())
        waiting_.Tick();
    else
        StartTick();
}

void TForm1::StartLines(LinesPress press)
{
    try {
        StepThread::Step step = [this, press = std::move(press)] {
            BeforeStep();
            session->Lines(press.fields, press.options);
        };
        Image1->StepStarts();
        running_ = StepKind::Lines;
        steps_->Start(std::move(step));
        // Busy, yet answering: the arrow with a watch beside it.
        QApplication::setOverrideCursor(Qt::BusyCursor);
        busyCursor_ = true;
    } catch (...) {
        EndLines(std::current_exception());
    }
}

void TForm1::StartTick()
{
    try {
        StepThread::Step step = [this, options = OptionsNow()] {
            BeforeStep();
            session->Tick(options);
        };
        Image1->StepStarts();
        running_ = StepKind::Tick;
        steps_->Start(std::move(step));
    } catch (...) {
        EndTick(std::current_exception());
    }
}

void TForm1::BeforeStep() const
{
    if (beforeEachStep)
        beforeEachStep();
}

void TForm1::StepEnded()
{
    if (const std::optional<std::exception_ptr> error = steps_->Collect())
        EndStep(*error);
}

void TForm1::Settle()
{
    while (steps_->Busy())
        EndStep(steps_->Wait());
}

void TForm1::EndStep(std::exception_ptr error)
{
    // The picture first: a waiting tick comes after the repaint, and an error box over it.
    Image1->StepEnded();
    if (running_ == StepKind::Lines) {
        QApplication::restoreOverrideCursor();
        busyCursor_ = false;
        EndLines(error);
    } else {
        EndTick(error);
    }
    StartWaiting();
}

void TForm1::EndLines(std::exception_ptr error)
{
    tickErrors_.GuardLines(
        [&] {
            if (error)
                std::rethrow_exception(error);
            // Reached only when Lines read the Interval: otherwise the timer stays as it was,
            // and a running one, with no dance changed or a new one built, ticks on.
            const TimerSetting& timer = session->Timer();
            // A timer stopped or restarted loses the tick that was due.
            if (timer.interval != chaosTimer->Interval() || timer.enabled != chaosTimer->Enabled())
                waiting_.DropTick();
            chaosTimer->SetInterval(timer.interval);
            chaosTimer->SetEnabled(timer.enabled);
        },
        this);
    emit LinesEnded();
}

void TForm1::EndTick(std::exception_ptr error)
{
    // A tick's error box opens over whatever shows the dance: the window or its full screen.
    tickErrors_.GuardTick(
        [&] {
            if (error)
                std::rethrow_exception(error);
        },
        fullScreen->Front());
    emit TickEnded();
}

void TForm1::StartWaiting()
{
    while (!steps_->Busy()) {
        std::optional<WaitingStep> next = waiting_.Take();
        if (!next)
            return;
        if (LinesPress* press = std::get_if<LinesPress>(&*next))
            StartLines(std::move(*press));
        else
            StartTick();
    }
}

DanceOptions TForm1::OptionsNow() const
{
    DanceOptions options;
    options.boundaries = CBBoundaries->isChecked();
    options.circular = CBCircular->isChecked();
    options.white = CBWhite->isChecked();
    options.wormhate = CBWormhate->isChecked();
    options.fadeFactor = eFadeFactor->text().toStdString();
    return options;
}
