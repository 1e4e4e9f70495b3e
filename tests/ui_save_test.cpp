// Saving and copying the window's picture, on the offscreen platform: when the actions
// are enabled, the PNG written and the image copied against the painted bitmap, a save
// that fails, the shortcuts beside the text fields' own Ctrl+C, the picture's context
// menu, and the settings of Qt's save dialog.

#include <QAction>
#include <QContextMenuEvent>
#include <QCheckBox>
#include <QClipboard>
#include <QColorSpace>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QFontInfo>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "simulation/random_source.h"
#include "ui/Unit1.h"
#include "ui/client_area.h"
#include "ordinary_user.h"
#include "ui_support.h"
#include "ui/error_display.h"
#include "ui/full_screen.h"
#include "ui/full_screen_view.h"
#include "ui/picture_actions.h"
#include "ui/timage.h"

namespace {

// The pixels alone: a PNG read back says its colours are sRGB, which the window's bitmap
// takes them to be without saying so.
QImage Rgb32(const QImage& image)
{
    QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    pixels.setColorSpace(QColorSpace());
    return pixels;
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The header of a PNG file: its size, bit depth and colour type (2 is RGB, no alpha).
struct PngHeader {
    quint32 width = 0, height = 0;
    int depth = -1, colourType = -1;
};

PngHeader ReadPngHeader(const QByteArray& png)
{
    PngHeader header;
    if (!png.startsWith("\x89PNG\r\n\x1a\n") || png.mid(12, 4) != "IHDR")
        return header;
    const auto be32 = [&](int at) {
        return quint32(uchar(png[at])) << 24 | quint32(uchar(png[at + 1])) << 16 |
               quint32(uchar(png[at + 2])) << 8 | quint32(uchar(png[at + 3]));
    };
    header.width = be32(16);
    header.height = be32(20);
    header.depth = uchar(png[24]);
    header.colourType = uchar(png[25]);
    return header;
}

// Runs `act` once on the first widget of kind T that `find` returns, from the event loop
// that a dialog or menu runs while it is open. It stops with the object.
template <class T>
class WhenOpen : public QObject {
public:
    WhenOpen(std::function<QWidget*()> find, std::function<void(T*)> act)
        : find_(std::move(find)), act_(std::move(act))
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (T* widget = qobject_cast<T*>(find_())) {
                timer_.stop();
                ran = true;
                act_(widget);
            }
        });
        timer_.start();
    }
    bool ran = false;

private:
    QTimer timer_;
    std::function<QWidget*()> find_;
    std::function<void(T*)> act_;
};

QWidget* Modal() { return QApplication::activeModalWidget(); }

// While it lives, a process started as root acts as nobody (its effective user and group),
// so that file permissions hold for it; back to root after.
class SavingAsOrdinaryUser {
public:
    SavingAsOrdinaryUser()
        : root_(StartedAsRoot()), became_(!root_ || (setegid(kNogroup) == 0 && seteuid(kNobody) == 0))
    {
    }
    ~SavingAsOrdinaryUser()
    {
        if (root_) {
            [[maybe_unused]] const int user = seteuid(0);
            [[maybe_unused]] const int group = setegid(0);
        }
    }
    SavingAsOrdinaryUser(const SavingAsOrdinaryUser&) = delete;
    SavingAsOrdinaryUser& operator=(const SavingAsOrdinaryUser&) = delete;
    bool Became() const { return became_; }

private:
    bool root_;
    bool became_;
};
QWidget* Popup() { return QApplication::activePopupWidget(); }

} // namespace

class SaveTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void actionsWaitForTheFirstPicture_data();
    void actionsWaitForTheFirstPicture();
    void saveWritesThePictureAsRgbPng();
    void saveKeepsThePictureOfTheMomentItWasAskedFor();
    void failedOrCancelledSaveWritesNothing_data();
    void failedOrCancelledSaveWritesNothing();
    void saveRefusesAWriteProtectedFile();
    void copyPutsThePictureOnTheClipboard();
    void shortcuts_data();
    void shortcuts();
    void contextMenuHoldsSaveThenCopy_data();
    void contextMenuHoldsSaveThenCopy();
    void menuKeysOpenThePicturesMenuWhereTheFocusHasNone_data();
    void menuKeysOpenThePicturesMenuWhereTheFocusHasNone();
    void dialogAsksForAPngFile();
    void dialogAddsTheSuffixOnlyToANewName_data();
    void dialogAddsTheSuffixOnlyToANewName();
    void addsNoControlsToTheWindow();

private:
    PictureActions& Actions() { return *form->pictureActions; }
    // Lines with "1 run", so the picture stays as painted.
    void PaintOnce()
    {
        form->CBSingle->setChecked(true);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        form->Settle();
        QCOMPARE(BoxText(), QString());
        QVERIFY(!form->Image1->Picture().isNull());
    }
    // Answers the save dialog with this path, counting the questions.
    void ChooseFile(const QString& path)
    {
        Actions().chooseFile = [this, path](QWidget* parent, const QString& suggested) {
            ++asked;
            askedParent = parent;
            askedSuggestion = suggested;
            return path;
        };
    }
    bool Activate()
    {
        form->activateWindow();
        return QTest::qWaitForWindowActive(form.get());
    }

    std::unique_ptr<TForm1> form;
    QTemporaryDir dir;
    int asked = 0;
    QWidget* askedParent = nullptr;
    QString askedSuggestion;
};

void SaveTest::init()
{
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(Activate());
    QVERIFY(dir.isValid());
    asked = 0;
    askedParent = nullptr;
    askedSuggestion.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
}

void SaveTest::cleanup()
{
    form.reset();
    QVERIFY(CloseBoxes());
    for (const QString& name : QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        QVERIFY(QFileInfo(dir.filePath(name)).isDir() ? QDir(dir.filePath(name)).removeRecursively()
                                                      : QFile::remove(dir.filePath(name)));
}

void SaveTest::actionsWaitForTheFirstPicture_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("painted");
    QTest::newRow("defaults") << "" << "" << true;
    QTest::newRow("N worms not a number") << "N worms" << "abc" << false;
    QTest::newRow("Length 0 fails before painting") << "Length" << "0" << false;
    QTest::newRow("Interval fails after painting") << "Interval" << "12x" << true;
}

void SaveTest::actionsWaitForTheFirstPicture()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, painted);
    ChooseFile(dir.filePath(QStringLiteral("picture.png")));

    // Before Lines the shortcuts do nothing.
    QVERIFY(!Actions().save->isEnabled());
    QVERIFY(!Actions().copy->isEnabled());
    QTest::keyClick(form->Button1, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(form->Button1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(asked, 0);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QVERIFY(QGuiApplication::clipboard()->image().isNull());

    if (field == "N worms")
        form->eNWorms->setText(text);
    else if (field == "Length")
        form->eMaxLength->setText(text);
    else if (field == "Interval")
        form->eInterval->setText(text);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    form->Settle();
    QCOMPARE(BoxText().isEmpty(), field.isEmpty());
    QCOMPARE(Actions().save->isEnabled(), painted);
    QCOMPARE(Actions().copy->isEnabled(), painted);
    QCOMPARE(!form->Image1->Picture().isNull(), painted);
}

void SaveTest::saveWritesThePictureAsRgbPng()
{
    PaintOnce();
    form->chaosTimerTimer();
    form->Settle();
    const QImage picture = form->Image1->Picture();
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    ChooseFile(path);
    QTest::keyClick(form->Button1, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(asked, 1);
    QCOMPARE(askedParent, static_cast<QWidget*>(form.get()));
    QCOMPARE(QFileInfo(askedSuggestion).fileName(), QStringLiteral("wormdance.png"));
    QCOMPARE(BoxText(), QString());

    const QByteArray png = Contents(path);
    const PngHeader header = ReadPngHeader(png);
    QCOMPARE(header.width, 553u);
    QCOMPARE(header.height, 553u);
    QCOMPARE(header.depth, 8);
    QCOMPARE(header.colourType, 2);
    QCOMPARE(QImage::fromData(png, "PNG").colorSpace(), QColorSpace(QColorSpace::SRgb));
    QCOMPARE(Rgb32(QImage::fromData(png, "PNG")), Rgb32(picture));
    // Nothing besides it: the temporary file is gone.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("picture.png")});

    // The next dialog starts in the folder saved to.
    ChooseFile(QString());
    Actions().save->trigger();
    QCOMPARE(QFileInfo(askedSuggestion).absolutePath(), QFileInfo(path).absolutePath());
}

// The dance ticks on behind the dialog; the file holds the picture shown when Save was
// chosen.
void SaveTest::saveKeepsThePictureOfTheMomentItWasAskedFor()
{
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    form->Settle();
    form->chaosTimerTimer();
    form->Settle();
    const QImage shown = form->Image1->Picture().copy();
    const QString path = dir.filePath(QStringLiteral("moment.png"));
    Actions().chooseFile = [&](QWidget*, const QString&) {
        QSignalSpy ticks(form.get(), &TForm1::TickEnded);
        if (!ticks.wait(10000))
            return QString();
        return path;
    };
    Actions().save->trigger();
    QVERIFY(form->Image1->Picture() != shown);
    QCOMPARE(Rgb32(QImage(path)), Rgb32(shown));
}

void SaveTest::failedOrCancelledSaveWritesNothing_data()
{
    QTest::addColumn<QString>("name");     // in the test's folder; empty: cancelled
    QTest::addColumn<QString>("reason");   // the box's text after the path; empty: no box
    QTest::newRow("folder missing") << "missing/picture.png" << "No such file or directory.";
    QTest::newRow("a folder of that name") << "taken" << "Filename refers to a directory.";
    QTest::newRow("cancelled") << "" << "";
}

void SaveTest::failedOrCancelledSaveWritesNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken")));
    PaintOnce();
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);
    ChooseFile(path);
    QTest::keyClick(form->Button1, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(asked, 1);

    if (reason.isEmpty()) {
        QCOMPARE(VisibleBoxes(), 0);
    } else {
        QCOMPARE(VisibleBoxes(), 1);
        QCOMPARE(BoxText(), QStringLiteral("Cannot save the picture to '%1': %2").arg(path, reason));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("taken")});
    QVERIFY(QDir(dir.filePath(QStringLiteral("taken"))).isEmpty());
    // The actions stay: the next try may go elsewhere.
    QVERIFY(Actions().save->isEnabled());
}

// As cp refuses it, a file the user may not write is not replaced once the replace question
// is answered: the box says why, and the file stays. Root may write any file, so a test
// started as root saves as nobody.
void SaveTest::saveRefusesAWriteProtectedFile()
{
    const QString folder = dir.filePath(QStringLiteral("users"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("read-only.png"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the old picture");
    }
    QCOMPARE(chmod(QFile::encodeName(path).constData(), 0444), 0);
    QCOMPARE(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    for (const QString& own : {folder, path})
        QCOMPARE(chown(QFile::encodeName(own).constData(), OrdinaryUser(), OrdinaryGroup()), 0);
    PaintOnce();
    ChooseFile(path);
    {
        const SavingAsOrdinaryUser user;
        QVERIFY(user.Became());
        QTest::keyClick(form->Button1, Qt::Key_S, Qt::ControlModifier);
    }
    QCOMPARE(asked, 1);
    QCOMPARE(VisibleBoxes(), 1);
    QCOMPARE(BoxText(), QStringLiteral("Cannot save the picture to '%1': Permission denied.").arg(path));
    QCOMPARE(Contents(path), QByteArray("the old picture"));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("read-only.png")});
}

void SaveTest::copyPutsThePictureOnTheClipboard()
{
    PaintOnce();
    form->chaosTimerTimer();
    form->Settle();
    Actions().copy->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.size(), QSize(553, 553));
    QCOMPARE(Rgb32(copied), Rgb32(form->Image1->Picture()));
    // A copy, not a view: the next tick leaves it as it was.
    form->chaosTimerTimer();
    form->Settle();
    QCOMPARE(Rgb32(QGuiApplication::clipboard()->image()), Rgb32(copied));
    QVERIFY(Rgb32(copied) != Rgb32(form->Image1->Picture()));
}

void SaveTest::shortcuts_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("selected");   // the field's whole text selected
    QTest::addColumn<QChar>("key");
    QTest::addColumn<QString>("outcome");  // "saved", "image", or the clipboard's text
    QTest::newRow("Ctrl+S on the button") << "Lines" << false << QChar('S') << "saved";
    QTest::newRow("Ctrl+S in a field") << "N worms" << true << QChar('S') << "saved";
    QTest::newRow("Ctrl+C on the button") << "Lines" << false << QChar('C') << "image";
    QTest::newRow("Ctrl+C on a check box") << "White" << false << QChar('C') << "image";
    // A field's own Ctrl+C wins while it has the focus, selection or not.
    QTest::newRow("Ctrl+C in a field, text selected") << "N worms" << true << QChar('C') << "1";
    QTest::newRow("Ctrl+C in a field, nothing selected") << "N worms" << false << QChar('C') << "before";
}

void SaveTest::shortcuts()
{
    QFETCH(QString, focus);
    QFETCH(bool, selected);
    QFETCH(QChar, key);
    QFETCH(QString, outcome);
    PaintOnce();
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    ChooseFile(path);

    QWidget* target = focus == "Lines" ? static_cast<QWidget*>(form->Button1)
                      : focus == "White" ? static_cast<QWidget*>(form->CBWhite)
                                         : static_cast<QWidget*>(form->eNWorms);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);
    if (selected)
        form->eNWorms->selectAll();
    QTest::keyClick(target, key == 'S' ? Qt::Key_S : Qt::Key_C, Qt::ControlModifier);

    QCOMPARE(asked, outcome == "saved" ? 1 : 0);
    QCOMPARE(QFileInfo::exists(path), outcome == "saved");
    const QImage copied = QGuiApplication::clipboard()->image();
    if (outcome == "image") {
        QCOMPARE(Rgb32(copied), Rgb32(form->Image1->Picture()));
    } else {
        QVERIFY(copied.isNull());
        QCOMPARE(QGuiApplication::clipboard()->text(), outcome == "saved" ? QStringLiteral("before") : outcome);
    }
}

void SaveTest::contextMenuHoldsSaveThenCopy_data()
{
    QTest::addColumn<bool>("painted");
    QTest::newRow("before Lines") << false;
    QTest::newRow("after Lines") << true;
}

// A right click on the picture, the way the system delivers it, opens the menu, in the
// window's face; choosing "Copy picture" there copies.
void SaveTest::contextMenuHoldsSaveThenCopy()
{
    QFETCH(bool, painted);
    if (painted)
        PaintOnce();
    QStringList texts;
    QList<bool> enabled;
    QFont face;
    WhenOpen<QMenu> menu(Popup, [&](QMenu* open) {
        face = open->font();
        for (QAction* action : open->actions()) {
            texts.append(action->text());
            enabled.append(action->isEnabled());
        }
        QAction* copy = open->actions().value(1);
        if (copy && copy->isEnabled())
            QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(copy).center());
        else
            open->close();
    });
    QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, form->Image1->geometry().center());
    QTRY_VERIFY_WITH_TIMEOUT(menu.ran, 10000);
    QTRY_VERIFY(!Popup());

    QCOMPARE(texts, QStringList({QStringLiteral("Save picture\u2026"), QStringLiteral("Copy picture")}));
    QCOMPARE(enabled, QList<bool>({painted, painted}));
    // In the window's face, as the captions are.
    QCOMPARE(QFontInfo(face).family(), QFontInfo(form->font()).family());
    QCOMPARE(QFontInfo(face).pixelSize(), QFontInfo(form->font()).pixelSize());
    if (painted)
        QCOMPARE(Rgb32(QGuiApplication::clipboard()->image()), Rgb32(form->Image1->Picture()));
    else
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

void SaveTest::menuKeysOpenThePicturesMenuWhereTheFocusHasNone_data()
{
    QTest::addColumn<QString>("focus");   // the control focused, or "full screen"
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("picture");    // the picture's menu opens; else the control's own
    for (const QString& key : {QStringLiteral("Menu"), QStringLiteral("Shift+F10")}) {
        for (const char* focus : {"Button1", "CBWhite", "full screen"})
            QTest::addRow("%s on %s", qPrintable(key), focus) << QString::fromLatin1(focus) << key << true;
        // A field keeps its own menu, as it keeps Ctrl+C.
        QTest::addRow("%s in eSide", qPrintable(key)) << QStringLiteral("eSide") << key << false;
    }
}

// The picture's menu from the keyboard: the Menu key (which the system hands to the
// focused control as a request for its menu) and Shift+F10 open it in the picture's
// middle, in the window and on the full screen, unless the focused control has a menu of
// its own.
void SaveTest::menuKeysOpenThePicturesMenuWhereTheFocusHasNone()
{
    QFETCH(QString, focus);
    QFETCH(QString, key);
    QFETCH(bool, picture);
    PaintOnce();
    const QMap<QString, QWidget*> controls{
        {QStringLiteral("Button1"), form->Button1}, {QStringLiteral("CBWhite"), form->CBWhite},
        {QStringLiteral("eSide"), form->eSide}};
    QWidget* target = controls.value(focus);
    QWidget* shown = form->Image1;
    if (focus == QStringLiteral("full screen")) {
        QTest::keyClick(form->Button1, Qt::Key_F11);
        target = shown = form->fullScreen->view;
        QVERIFY(QTest::qWaitForWindowExposed(target));
    }
    QVERIFY(target);
    target->setFocus();
    QStringList texts;
    QPoint at;
    WhenOpen<QMenu> menu(Popup, [&](QMenu* open) {
        for (QAction* action : open->actions())
            texts.append(action->text());
        at = open->pos();
        open->close();
    });
    if (key == QStringLiteral("Menu")) {
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(1, 1), target->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(target, &request);
    } else {
        QTest::keyClick(target, Qt::Key_F10, Qt::ShiftModifier);
    }
    QTRY_VERIFY_WITH_TIMEOUT(menu.ran, 10000);
    QTRY_VERIFY(!Popup());
    const bool pictures = texts == QStringList({QStringLiteral("Save picture…"), QStringLiteral("Copy picture")});
    QVERIFY2(pictures == picture, qPrintable(texts.join(", ")));
    if (picture)
        QCOMPARE(at, shown->mapToGlobal(shown->rect().center()));
}

// The real dialog: Qt's own save dialog over the window, for PNG pictures, starting at
// the suggested name, adding ".png" to a name given without it and asking before it
// replaces a file (both Qt's, given these settings). Closed again unanswered: nothing is
// written.
void SaveTest::dialogAsksForAPngFile()
{
    PaintOnce();
    // Only noted down while the dialog is open, and checked once it is closed: a failed
    // check in there would leave the dialog waiting.
    QWidget* parent = nullptr;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QString suffix, filters, suggested;
    bool confirms = false, native = true;
    WhenOpen<QFileDialog> dialog(Modal, [&](QFileDialog* open) {
        parent = open->parentWidget();
        mode = open->acceptMode();
        suffix = open->defaultSuffix();
        confirms = !open->testOption(QFileDialog::DontConfirmOverwrite);
        native = !open->testOption(QFileDialog::DontUseNativeDialog);
        filters = open->nameFilters().join(' ');
        suggested = QFileInfo(open->selectedFiles().value(0)).fileName();
        open->reject();
    });
    Actions().save->trigger();
    QVERIFY(dialog.ran);
    QCOMPARE(parent, static_cast<QWidget*>(form.get()));
    QCOMPARE(mode, QFileDialog::AcceptSave);
    QVERIFY(!native);
    QCOMPARE(suffix, QStringLiteral("png"));
    QVERIFY(confirms);
    QVERIFY2(filters.contains(QStringLiteral("*.png")), qPrintable(filters));
    QCOMPARE(suggested, QStringLiteral("wormdance.png"));
    QCOMPARE(BoxText(), QString());
    QVERIFY(QDir(dir.path()).isEmpty());
}

// A name typed into the real dialog: ".png" is added to a plain new name only; a name
// that exists, a file or a device, is the user's own and is used as given once the
// replace question is answered, and refused where it cannot be written.
void SaveTest::dialogAddsTheSuffixOnlyToANewName_data()
{
    QTest::addColumn<QString>("typed");     // in the test's folder, unless absolute
    QTest::addColumn<QString>("written");   // the file that holds the picture; empty: none
    QTest::addColumn<QString>("reason");    // the box's text after the path; empty: no box
    QTest::newRow("a new name") << "picture" << "picture.png" << "";
    QTest::newRow("a new name with its suffix") << "picture.png" << "picture.png" << "";
    QTest::newRow("an existing file") << "existing" << "existing" << "";
    QTest::newRow("a device") << "/dev/full" << "" << "No space left on device.";
}

void SaveTest::dialogAddsTheSuffixOnlyToANewName()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, reason);
    {
        QFile file(dir.filePath(QStringLiteral("existing")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the old picture");
    }
    const QString path = QDir(dir.path()).absoluteFilePath(typed);
    const bool outside = !path.startsWith(dir.path());
    if (outside && !QFileInfo::exists(path))
        QSKIP("this system has no such device");
    const QString wrongName = path + QStringLiteral(".png");
    QVERIFY(!outside || !QFileInfo::exists(wrongName));
    PaintOnce();
    bool replaceAsked = false;
    WhenOpen<QFileDialog> dialog(Modal, [&](QFileDialog* open) {
        QLineEdit* const name = open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
    WhenOpen<QMessageBox> replace(Modal, [&](QMessageBox* box) {
        replaceAsked = true;
        box->button(QMessageBox::Yes)->click();
    });
    Actions().save->trigger();
    // Taken away first: a file beside the device is none of the test's.
    const bool wroteBeside = outside && QFile::remove(wrongName);
    QVERIFY(dialog.ran);
    QVERIFY2(!wroteBeside, "the picture went to the device's name with .png added");
    const bool exists = typed == QStringLiteral("existing") || typed.startsWith('/');
    QCOMPARE(replaceAsked, exists);
    if (reason.isEmpty()) {
        QCOMPARE(BoxText(), QString());
    } else {
        QCOMPARE(VisibleBoxes(), 1);
        QCOMPARE(BoxText(), QStringLiteral("Cannot save the picture to '%1': %2").arg(path, reason));
    }
    if (!written.isEmpty())
        QCOMPARE(ReadPngHeader(Contents(dir.filePath(written))).width, quint32(553));
    QStringList kept{QStringLiteral("existing")};
    if (!written.isEmpty() && written != kept.first())
        kept.append(written);
    kept.sort();
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), kept);
}

// The actions add a menu, not controls: the window shows what it was designed with.
void SaveTest::addsNoControlsToTheWindow()
{
    PaintOnce();
    const auto shownOn = [](QWidget* parent) {
        QList<QWidget*> shown;
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible())
                shown.append(child);
        }
        return shown;
    };
    QCOMPARE(shownOn(form.get()), QList<QWidget*>{form->clientArea});
    const QList<QWidget*> shown = shownOn(form->clientArea->widget());
    const QList<QWidget*> designed = {
        form->Label1, form->Label2, form->Image1, form->rcRangeLabel, form->Label3,
        form->Label4, form->Label5, form->Button1, form->eMaxLength, form->eSide,
        form->eRcRange, form->eInterval, form->eNWorms, form->CBWhite, form->CBBoundaries,
        form->CBWormhate, form->eFadeFactor, form->CBCircular, form->CBSingle};
    QCOMPARE(shown, designed);
    QCOMPARE(form->Image1->geometry(), QRect(16, 16, 553, 553));
    QCOMPARE(form->Image1->focusPolicy(), Qt::NoFocus);
}

QTEST_MAIN(SaveTest)
#include "ui_save_test.moc"
