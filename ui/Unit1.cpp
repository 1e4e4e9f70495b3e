#include "ui/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <initializer_list>

#include "picture/dance_run.h"
#include "platform/convert.h"
#include "simulation/dance_setup.h"
#include "simulation/defaults.h"
#include "ui/error_display.h"
#include "ui/picture_actions.h"
#include "ui/timage.h"
#include "ui/ttimer.h"

// The icon is compiled into this library; a static library's resources are registered
// only when asked for by name, and only outside any namespace.
static void RegisterIcon()
{
    Q_INIT_RESOURCE(wormdance);
}

namespace {

// A wait cursor for as long as it lives: a dance of very many worms takes seconds to
// build, and the window should not look hung meanwhile.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The window as designed, in pixels at 96 dpi; Qt scales it on denser screens.
constexpr int kClientWidth = 910;
constexpr int kClientHeight = 576;
constexpr int kLeft = 44;
constexpr int kTop = 91;

template <class Control>
Control* Place(Control* control, int left, int top, int width, int height)
{
    control->setGeometry(left, top, width, height);
    return control;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent)
{
    RegisterIcon();
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(QIcon(QStringLiteral(":/wormdance.png")));
    // The designed face is not on Linux; the system's sans serif at the same size is.
    QFont font(QStringLiteral("Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);

    // Created in the designed order; no layout, so every control keeps its place when the
    // window is resized.
    Label1 = Place(new QLabel(QStringLiteral("Length"), this), 832, 16, 33, 13);
    Label2 = Place(new QLabel(QStringLiteral("Pixel size"), this), 832, 72, 43, 13);
    Image1 = Place(new TImage(this), 16, 16, kDefaults.pictureEdge, kDefaults.pictureEdge);
    rcRangeLabel = Place(new QLabel(QStringLiteral("* lastVal"), this), 832, 128, 38, 13);
    Label3 = Place(new QLabel(QStringLiteral("Interval"), this), 832, 184, 35, 13);
    Label4 = Place(new QLabel(QStringLiteral("N worms"), this), 832, 240, 41, 13);
    Label5 = Place(new QLabel(QStringLiteral("Fade factor"), this), 832, 296, 54, 13);
    Button1 = Place(new QPushButton(QStringLiteral("Lines"), this), 832, 544, 75, 25);
    eMaxLength = Place(new QLineEdit(QString::fromLatin1(kDefaults.maxLength), this), 832, 40, 57, 21);
    eSide = Place(new QLineEdit(QString::fromLatin1(kDefaults.side), this), 832, 96, 57, 21);
    eRcRange = Place(new QLineEdit(QString::fromLatin1(kDefaults.rcRange), this), 832, 152, 57, 21);
    eInterval = Place(new QLineEdit(QString::fromLatin1(kDefaults.interval), this), 832, 208, 57, 21);
    eNWorms = Place(new QLineEdit(QString::fromLatin1(kDefaults.nWorms), this), 832, 264, 57, 21);
    CBWhite = Place(new QCheckBox(QStringLiteral("White"), this), 832, 440, 73, 17);
    CBBoundaries = Place(new QCheckBox(QStringLiteral("Boundaries"), this), 832, 464, 73, 17);
    CBWormhate = Place(new QCheckBox(QStringLiteral("Wormhate"), this), 832, 488, 73, 17);
    eFadeFactor = Place(new QLineEdit(QString::fromLatin1(kDefaults.fadeFactor), this), 832, 320, 57, 21);
    CBCircular = Place(new QCheckBox(QStringLiteral("Circular"), this), 832, 416, 81, 17);
    CBSingle = Place(new QCheckBox(QStringLiteral("1 run"), this), 832, 392, 57, 17);

    chaosTimer = new TTimer(this);
    chaosTimer->SetEnabled(false);
    chaosTimer->SetInterval(static_cast<uint32_t>(StrToInt(kDefaults.interval)));
    chaosTimer->SetOnTimer([this] { ErrorDisplay::Guard([this] { chaosTimerTimer(); }); });

    QWidget* const tabOrder[] = {Button1, eMaxLength, eSide, eRcRange, eInterval, eNWorms,
                                 CBWhite, CBBoundaries, CBWormhate, eFadeFactor, CBCircular,
                                 CBSingle};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // The first control in tab order has the focus when the window first becomes active.
    Button1->setFocus();

    connect(Button1, &QPushButton::clicked, this,
            [this] { ErrorDisplay::Guard([this] { Button1Click(); }); });
    pictureActions = new PictureActions(Image1, this);

    resize(kClientWidth, kClientHeight);
    move(kLeft, kTop);

    // The designed captions were measured in the designed face; this one runs wider, so
    // a caption that would be cut off widens its control, up to the window's right edge,
    // and the check boxes keep their captions closer, so "Boundaries" fits in the window.
    setStyleSheet(QStringLiteral("QCheckBox { spacing: 3px; }"));
    const std::initializer_list<QWidget*> captioned = {Label1, Label2, rcRangeLabel, Label3, Label4,
                                                        Label5, CBSingle, CBCircular, CBWhite,
                                                        CBBoundaries, CBWormhate};
    for (QWidget* control : captioned) {
        const int needed = std::min(control->sizeHint().width(), kClientWidth - control->x());
        control->resize(std::max(control->width(), needed), control->height());
    }

    FormCreate();
    InstallOptions(this);
}

TForm1::~TForm1()
{
    if (&CurrentOptions() == this)
        InstallOptions(nullptr);
}

void TForm1::FormCreate()
{
    // The decimal separator would be set to "." here; the conversions read "." whatever
    // the locale, so there is nothing to set.
    wormDance.reset();
}

void TForm1::Button1Click()
{
    DanceFields fields;
    fields.nWorms = eNWorms->text().toStdString();
    fields.side = eSide->text().toStdString();
    fields.maxLength = eMaxLength->text().toStdString();
    fields.rcRange = eRcRange->text().toStdString();
    {
        const BusyCursor busy;
        // The new dance is complete before the old one goes: a field that does not convert
        // or a refused parameter leaves the old dance, and a running timer, as they were.
        std::unique_ptr<cWormDance> dance = BuildDance(fields, *Image1);
        wormDance = std::move(dance);

        FirstGeneration(*wormDance, *Image1);
    }

    // Read only now, after the first picture: an unreadable Interval leaves the timer as
    // it was. A negative one is a period of 2^32 plus its value.
    chaosTimer->SetInterval(static_cast<uint32_t>(StrToInt(eInterval->text().toStdString())));
    chaosTimer->SetEnabled(!CBSingle->isChecked());
}

void TForm1::chaosTimerTimer()
{
    if (wormDance)
        Tick(*wormDance, *Image1);
}

bool TForm1::Boundaries() const { return CBBoundaries->isChecked(); }
bool TForm1::Circular() const { return CBCircular->isChecked(); }
bool TForm1::White() const { return CBWhite->isChecked(); }
bool TForm1::Wormhate() const { return CBWormhate->isChecked(); }
std::string TForm1::FadeFactorText() const { return eFadeFactor->text().toStdString(); }
