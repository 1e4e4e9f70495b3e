#include "ui/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <limits>

#include "picture_files/webp_animation.h"
#include "platform/convert.h"
#include "platform/worker_threads.h"
#include "simulation/defaults.h"
#include "ui/blocked_close.h"
#include "ui/client_area.h"
#include "ui/error_display.h"
#include "ui/full_screen.h"
#include "ui/picture_actions.h"
#include "ui/picture_recorder.h"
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

// A field's tooltip: what it takes, its default filled in for %1.
QString Takes(const QString& pattern, const char* given)
{
    return pattern.arg(QString::fromUtf8(given));
}

// The part of the picture a dance's cells cover, from its top-left corner: its grid's rows
// run along x and its columns along y, each cell a square of `side` pixels. None without
// a dance.
FullScreen::Cells CellsCover(const cWormDance* dance)
{
    if (!dance || dance->side <= 0)
        return {};
    return {{dance->rows * dance->side, dance->cols * dance->side}, dance->side};
}

// How long each recorded picture shows: the timer's period, as the renderer's frames show
// for Interval; where the timer paints once (Interval 0), the default Interval's.
int FrameMilliseconds(uint32_t interval)
{
    if (interval == 0)
        return StrToInt(kDefaults.interval);
    return static_cast<int>(std::min<uint32_t>(interval, WebpAnimation::kLongestFrame));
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

    // The controls are made on the client area before it goes into the window's scroll
    // area: under the style sheet, Qt's own parts of that (its viewport) would pass on no
    // font, and each label is sized to its caption in the window's face as it is made.
    auto* const client = new QWidget;
    client->setFont(font());
    // Created in the designed order; no layout, so every control keeps its place when the
    // window is resized.
    Label1 = Caption(QStringLiteral("Length"), client, 832, 16);
    Label2 = Caption(QStringLiteral("Pixel size"), client, 832, 72);
    Image1 = Place(new TImage(client), 16, 16, kDefaults.pictureEdge, kDefaults.pictureEdge);
    rcRangeLabel = Caption(QStringLiteral("* lastVal"), client, 832, 128);
    Label3 = Caption(QStringLiteral("Interval"), client, 832, 184);
    Label4 = Caption(QStringLiteral("N worms"), client, 832, 240);
    Label5 = Caption(QStringLiteral("Fade factor"), client, 832, 296);
    Button1 = Place(new QPushButton(QStringLiteral("Lines"), client), 832, 544, 75, 25);
    eMaxLength = Field(kDefaults.maxLength, client, 832, 40);
    eSide = Field(kDefaults.side, client, 832, 96);
    eRcRange = Field(kDefaults.rcRange, client, 832, 152);
    eInterval = Field(kDefaults.interval, client, 832, 208);
    eNWorms = Field(kDefaults.nWorms, client, 832, 264);
    CBWhite = Place(new QCheckBox(QStringLiteral("White"), client), 832, 440, 73, 17);
    CBBoundaries = Place(new QCheckBox(QStringLiteral("Boundaries"), client), 832, 464, 73, 17);
    CBWormhate = Place(new QCheckBox(QStringLiteral("Wormhate"), client), 832, 488, 73, 17);
    eFadeFactor = Field(kDefaults.fadeFactor, client, 832, 320);
    CBCircular = Place(new QCheckBox(QStringLiteral("Circular"), client), 832, 416, 81, 17);
    CBSingle = Place(new QCheckBox(QStringLiteral("1 run"), client), 832, 392, 57, 17);
    // Below the picture, outside it, so that it never enters a recording.
    recordingLabel = Caption(QStringLiteral("Recording"), client, 16, 572);
    clientArea = new ClientArea(this, client, QSize(kClientWidth, kClientHeight),
                                QSize(kOuterWidth - kClientWidth, kOuterHeight - kClientHeight));
    // Return presses the button when it has the focus, as Space does.
    Button1->setAutoDefault(true);
    // Each caption names its field, to assistive technology as well; the picture is named
    // for it too, having no text of its own.
    Label1->setBuddy(eMaxLength);
    Label2->setBuddy(eSide);
    rcRangeLabel->setBuddy(eRcRange);
    Label3->setBuddy(eInterval);
    Label4->setBuddy(eNWorms);
    Label5->setBuddy(eFadeFactor);
    // What each field takes, as the README's table of fields tells it.
    eMaxLength->setToolTip(Takes(QStringLiteral("Any whole number but 0 (default %1)"), kDefaults.maxLength));
    eSide->setToolTip(
        QStringLiteral("1 to %1 (default %2)").arg(kDefaults.pictureEdge).arg(QString::fromUtf8(kDefaults.side)));
    eRcRange->setToolTip(
        Takes(QStringLiteral("A number (default %1; from 1 on, trees never die out and are cut)"), kDefaults.rcRange));
    eInterval->setToolTip(
        Takes(QStringLiteral("Milliseconds, a whole number (default %1; 0 paints once)"), kDefaults.interval));
    eNWorms->setToolTip(Takes(QStringLiteral("0 or more (default %1), as memory allows"), kDefaults.nWorms));
    eFadeFactor->setToolTip(Takes(QStringLiteral("A number (default %1; 0 fades nothing)"), kDefaults.fadeFactor));
    Image1->setAccessibleName(QStringLiteral("Picture"));
    Image1->setAccessibleDescription(
        QStringLiteral("The dance. Its menu (right click, the Menu key or Shift+F10) saves, copies or records it; "
                       "F11 or a double click shows it on the whole screen."));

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
    // Each recorded picture shows for the timer's period, as the renderer's frames do.
    recorder = new PictureRecorder(Image1, pictureActions, recordingLabel,
                                   [this] { return FrameMilliseconds(chaosTimer->Interval()); },
                                   this);
    fullScreen = new FullScreen(Image1, this, pictureActions, [this] { return CellsCover(wormDance()); });

    // The controls keep their places: the window is as designed, or, on a screen too small
    // for it, as large as the screen holds, its client area scrolling.
    resize(kClientWidth, kClientHeight);
    clientArea->FitScreen();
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
    const PixelBox changed = session->TakeChanged();
    Image1->StepEnded(QRect(changed.left, changed.top, changed.Width(), changed.Height()));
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
