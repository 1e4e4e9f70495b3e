#include "ui/error_box.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace {

// The text's widest line, in average characters, before it wraps: a short message reads
// as a message box's, a long one as a page of text. The narrowest keeps room for the
// title and the button.
constexpr int kWidestLineInCharacters = 64;
constexpr int kNarrowestLineInCharacters = 32;

// Wrapped between words where it can be; a text holding a run longer than any line (a
// field's text of thousands of characters) wraps anywhere, as Qt's wrapping between words
// takes time that grows with the square of such a run.
QTextOption::WrapMode WrapMode(const QString& text)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kWidestLineInCharacters)
            return QTextOption::WrapAnywhere;
    }
    return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

} // namespace

ErrorBox::ErrorBox(const QString& title, const QString& text, QWidget* over) : QDialog(over)
{
    setWindowTitle(title);

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);

    // Read-only and selectable, so the message can be copied; drawn on the box's own
    // background, without a frame, so it looks like a message box's text.
    text_ = new QTextEdit(this);
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setWordWrapMode(WrapMode(text));
    text_->document()->setDocumentMargin(0);
    QPalette palette = text_->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    text_->setPalette(palette);
    text_->setPlainText(text);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0);
    layout->addWidget(text_, 0, 1);
    layout->addWidget(buttons, 1, 0, 1, 2);
    layout->setHorizontalSpacing(layout->horizontalSpacing() * 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FitTextToScreen();
    // Sized now, before the box has a window on the screen.
    layout->activate();
    ok_->setFocus();
}

QString ErrorBox::Text() const
{
    return text_->toPlainText();
}

void ErrorBox::FitTextToScreen()
{
    // Measured in the font the box is shown in, which polishing settles.
    ensurePolished();
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
    const QFontMetrics metrics(text_->font());

    // As wide as the text's longest line, up to a page's width and half the screen's; as
    // tall as the wrapped text, up to half the screen, scrolling beyond.
    QTextDocument* document = text_->document();
    const int widest = std::min(metrics.averageCharWidth() * kWidestLineInCharacters, available.width() / 2);
    const int narrowest = std::min(metrics.averageCharWidth() * kNarrowestLineInCharacters, widest);
    const QString plain = document->toPlainText();
    int longest = 0;
    for (const QStringView line : QStringView(plain).split(QChar('\n')))
        longest = std::max(longest, metrics.horizontalAdvance(line.toString()));
    const int width = std::clamp(longest + 1, narrowest, widest);
    // Wrapped at this width by the text box itself: before the box is laid out its text
    // would otherwise be wrapped, and measured, at the text box's small first width.
    text_->setLineWrapMode(QTextEdit::FixedPixelWidth);
    text_->setLineWrapColumnOrWidth(width);
    const int needed = static_cast<int>(document->size().height()) + 1;
    const int tallest = available.height() / 2;
    if (needed <= tallest) {
        text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        text_->setFixedSize(width, needed);
    } else {
        text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        text_->setFixedSize(width + text_->verticalScrollBar()->sizeHint().width(), tallest);
    }
}
