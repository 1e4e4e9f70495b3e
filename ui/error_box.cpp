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
// as a message box's, a long one as a page of text.
constexpr int kWidestLineInCharacters = 64;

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
    text_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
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
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
    const QFontMetrics metrics(text_->font());

    // As wide as the text's longest line, up to a page's width and half the screen's; as
    // tall as the wrapped text, up to half the screen, scrolling beyond.
    QTextDocument* document = text_->document();
    const int widest = std::min(metrics.averageCharWidth() * kWidestLineInCharacters, available.width() / 2);
    document->setTextWidth(-1);
    const int width = std::clamp(static_cast<int>(document->idealWidth()) + 1, 1, widest);
    document->setTextWidth(width);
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
