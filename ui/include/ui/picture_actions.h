#pragma once
// Saving and copying the window's picture: "Save picture…" writes it as a PNG file through
// a file dialog, "Copy picture" puts it on the clipboard. Both sit in the picture's context
// menu and answer Ctrl+S and Ctrl+C anywhere in the window, except that Ctrl+C in a text
// field stays the field's own copy of its text. The menu opens with a right click on the
// picture, and with the Menu key or Shift+F10 anywhere in its window but in a text field,
// which opens its own. They are disabled until the picture has first been painted.

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QPoint;
class QImage;
class QWidget;
class TImage;

class PictureActions : public QObject {
    Q_OBJECT

public:
    // Asks where to save, starting from the suggested path; an empty path is a cancel.
    using ChooseFile = std::function<QString(QWidget* parent, const QString& suggested)>;

    // Adds both actions to the picture's context menu and to the window's shortcuts.
    PictureActions(TImage* image, QWidget* window);

    // Saves the picture as it is now to the file the user chooses. A file that cannot be
    // written raises an AppError saying why; the action's connection shows it.
    void Save();
    // Puts the picture as it is now on the clipboard.
    void Copy();
    // The window the save dialog and the error boxes open over (the main window at first).
    void OpenOver(QWidget* window) { over_ = window; }
    // The picture's context menu, in the window's face, on another widget that shows it,
    // and on the Menu key and Shift+F10 in that widget's window.
    void AddMenuTo(QWidget* widget);

    // The real dialog: Qt's own save dialog for PNG files, which adds ".png" to a new name
    // typed without a suffix (a name that exists is used as given) and asks before
    // replacing the file of the final name.
    static QString AskWithDialog(QWidget* parent, const QString& suggested);
    // Writes the picture as an 8-bit RGB PNG, whole or not at all.
    static void WritePng(const QImage& picture, const QString& path);

    QAction* const save;
    QAction* const copy;
    // Replaceable, so tests can answer in place of the user.
    ChooseFile chooseFile = &PictureActions::AskWithDialog;

private:
    void Enable();
    void ShowMenu(QWidget* widget, const QPoint& at);

    TImage* image_;
    QWidget* window_;
    QWidget* over_;
    // Where the dialog starts: the folder of the last picture saved in this run.
    QString folder_;
};
