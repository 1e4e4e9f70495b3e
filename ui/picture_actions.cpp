#include "ui/picture_actions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QStandardPaths>
#include <QWidget>

#include <functional>
#include <utility>

#include "picture_qt/png_file.h"
#include "platform/errors.h"
#include "ui/error_display.h"
#include "ui/timage.h"

namespace {

const QString kDefaultName = QStringLiteral("wormdance.png");
const QString kSuffix = QStringLiteral("png");

// Qt's save dialog adds its default suffix to every name typed without one, an existing
// file's or a device's too (/dev/full became /dev/full.png). This one adds it to a new
// name only: a name that exists is the user's own choice, used as given once the replace
// question is answered, and refused by the writer where it cannot be written.
class PngSaveDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        setDefaultSuffix(QString());
        const QStringList typed = selectedFiles();
        const bool given = !typed.isEmpty() && QFileInfo::exists(typed.first());
        setDefaultSuffix(given ? QString() : kSuffix);
        QFileDialog::accept();
        // For the next name, where the dialog stays open (the replace question answered No).
        setDefaultSuffix(kSuffix);
    }
};

QString StartFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

[[noreturn]] void CannotSave(const QString& path, const QString& reason)
{
    throw AppError(QStringLiteral("Cannot save the picture to '%1': %2")
                       .arg(QDir::toNativeSeparators(path), reason)
                       .toStdString());
}

// The picture's menu from the keyboard, in one window. The system hands the Menu key to
// the focused control as a request for its menu, which rises to the window where the
// control has none of its own (a button, a check box; a field keeps its own menu, as it
// keeps Ctrl+C); Shift+F10, the other key for it, is made into the same request here. A
// request that reaches the window opens the picture's menu in its middle.
class KeyboardMenu : public QObject {
public:
    KeyboardMenu(QWidget* window, QWidget* picture, std::function<void(QWidget*, const QPoint&)> open)
        : QObject(window), window_(window), picture_(picture), open_(std::move(open))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier)
                return false;
            QWidget* focused = QApplication::focusWidget();
            QWidget* const target = focused && focused->window() == window_ ? focused : window_;
            // Where the system puts a Menu key's request: at the text cursor, if any.
            const QPoint at = target->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            QContextMenuEvent request(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at), key->modifiers());
            QApplication::sendEvent(target, &request);
            return true;
        }
        if (event->type() == QEvent::ContextMenu
            && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
            open_(picture_, picture_->rect().center());
            return true;
        }
        return false;
    }

private:
    QWidget* window_;
    QWidget* picture_;
    std::function<void(QWidget*, const QPoint&)> open_;
};

} // namespace

PictureActions::PictureActions(TImage* image, QWidget* window)
    : QObject(window),
      save(new QAction(QStringLiteral("Save picture\u2026"), this)),
      copy(new QAction(QStringLiteral("Copy picture"), this)),
      image_(image),
      window_(window),
      over_(window),
      folder_(StartFolder())
{
    save->setShortcut(QKeySequence::Save);
    copy->setShortcut(QKeySequence::Copy);
    for (QAction* action : {save, copy}) {
        // A window shortcut loses to a focused widget that claims the key for itself, as a
        // line edit does Ctrl+C: there it copies the field's text, as it would anywhere.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setEnabled(false);
        image->addAction(action);
        window->addAction(action);
    }
    AddMenuTo(image);

    connect(save, &QAction::triggered, this, [this] { ErrorDisplay::Guard([this] { Save(); }, over_); });
    connect(copy, &QAction::triggered, this, [this] { ErrorDisplay::Guard([this] { Copy(); }, over_); });
    // Until the first paint there is no picture to save.
    connect(image, &TImage::Painted, this, &PictureActions::Enable, Qt::SingleShotConnection);
}

void PictureActions::AddMenuTo(QWidget* widget)
{
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(widget, &QWidget::customContextMenuRequested, this,
            [this, widget](const QPoint& at) { ShowMenu(widget, at); });
    new KeyboardMenu(widget->window(), widget, [this](QWidget* on, const QPoint& at) { ShowMenu(on, at); });
}

void PictureActions::ShowMenu(QWidget* widget, const QPoint& at)
{
    // A menu is a window of its own, and windows take the application's face, not their
    // parent's: this one is given the window's, as the captions beside it have.
    QMenu menu(widget);
    menu.setFont(window_->font());
    menu.addActions({save, copy});
    menu.exec(widget->mapToGlobal(at));
}

void PictureActions::Enable()
{
    save->setEnabled(true);
    copy->setEnabled(true);
}

void PictureActions::Save()
{
    // Taken now: the dance goes on painting behind the dialog, and what is saved is the
    // picture the user asked for.
    const QImage picture = image_->Picture();
    if (picture.isNull())
        return;
    const QString path = chooseFile(over_, QDir(folder_).filePath(kDefaultName));
    if (path.isEmpty())
        return;
    WritePng(picture, path);
    folder_ = QFileInfo(path).absolutePath();
}

void PictureActions::Copy()
{
    const QImage picture = image_->Picture();
    if (!picture.isNull())
        QGuiApplication::clipboard()->setImage(picture);
}

QString PictureActions::AskWithDialog(QWidget* parent, const QString& suggested)
{
    PngSaveDialog dialog(parent, QStringLiteral("Save picture"));
    // Qt's own dialog, not the desktop's: it adds the default suffix before it checks for
    // an existing file, so the replace question is asked for the name actually written.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("PNG pictures (*.png)"));
    dialog.setDefaultSuffix(kSuffix);
    const QFileInfo start(suggested);
    dialog.setDirectory(start.absolutePath());
    dialog.selectFile(start.fileName());
    // The name as accepted: asked again afterwards, the dialog would add the suffix anew.
    QString chosen;
    QObject::connect(&dialog, &QFileDialog::fileSelected, &dialog, [&chosen](const QString& file) { chosen = file; });
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return chosen;
}

void PictureActions::WritePng(const QImage& picture, const QString& path)
{
    const QString problem = WriteRgbPng(picture, path);
    if (!problem.isEmpty())
        CannotSave(path, problem);
}
