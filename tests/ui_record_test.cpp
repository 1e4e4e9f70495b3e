// Recording the window, on the offscreen platform: every picture painted from the start to
// the end goes into the animated WebP (live edits and a new Lines among them), decoded
// again and compared pixel for pixel; the shortcut, the menu and the label; other formats
// refused; a failed write ending with one box and no file; closing the window while
// recording finishing the file.

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include "ui/Unit1.h"
#include "ui/full_screen.h"
#include "ui/full_screen_view.h"
#include "ui/picture_actions.h"
#include "ui/picture_recorder.h"
#include "ui/timage.h"
#include "ui_support.h"
#include "webp_frames.h"

namespace {

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage Rgb32(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

class RecordTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void recordsEveryPicturePaintedFromStartToEnd();
    void ctrlRStartsAndEndsAndTheMenuHoldsIt();
    void cancelledDialogRecordsNothing();
    void defaultNameHoldsTheDateAndTime();
    void otherFormatsAreRefused();
    void failedWriteEndsWithOneBoxAndNoFile_data();
    void failedWriteEndsWithOneBoxAndNoFile();
    void closingTheWindowFinishesTheFile();

private:
    PictureRecorder& Recorder() { return *form->recorder; }
    void PaintOnce()
    {
        form->CBSingle->setChecked(true);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        form->Settle();
        QCOMPARE(BoxText(), QString());
    }
    void Tick()
    {
        form->chaosTimerTimer();
        form->Settle();
        pictures.push_back(form->Image1->Picture());
    }
    void ChooseFile(const QString& path)
    {
        Recorder().chooseFile = [this, path](QWidget*, const QString& suggested) {
            ++asked;
            askedSuggestion = suggested;
            return path;
        };
    }

    std::unique_ptr<TForm1> form;
    QTemporaryDir dir;
    std::vector<QImage> pictures;
    int asked = 0;
    QString askedSuggestion;
};

void RecordTest::init()
{
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(dir.isValid());
    pictures.clear();
    asked = 0;
}

void RecordTest::cleanup()
{
    form.reset();
    QVERIFY(CloseBoxes());
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
}

void RecordTest::recordsEveryPicturePaintedFromStartToEnd()
{
    PaintOnce();
    const QString path = dir.filePath(QStringLiteral("dance.webp"));
    ChooseFile(path);
    QVERIFY(!form->recordingLabel->isVisible());
    pictures.push_back(form->Image1->Picture());
    form->pictureActions->record->trigger();
    QVERIFY(Recorder().Recording());
    QVERIFY(form->recordingLabel->isVisible());
    QVERIFY(form->recordingLabel->text().startsWith(QStringLiteral("\u25cf Recording 0:0")));
    // The label lies outside the picture.
    QVERIFY(!form->recordingLabel->geometry().intersects(form->Image1->geometry()));
    Tick();
    Tick();
    // A live edit shows at the next tick, and in the recording.
    form->CBWhite->setChecked(true);
    Tick();
    // A new dance, of other fields.
    form->eNWorms->setText(QStringLiteral("3"));
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    form->Settle();
    pictures.push_back(form->Image1->Picture());
    Tick();
    QSignalSpy ended(&Recorder(), &PictureRecorder::Ended);
    form->pictureActions->record->trigger();
    QCOMPARE(ended.count(), 1);
    QVERIFY(!Recorder().Recording());
    QVERIFY(!form->recordingLabel->isVisible());
    QCOMPARE(BoxText(), QString());
    QCOMPARE(Recorder().LeftOut(), 0);

    const DecodedAnimation animation = DecodeAnimation(Contents(path));
    QVERIFY(animation.valid);
    QCOMPARE(animation.width, 553);
    QCOMPARE(animation.height, 553);
    QCOMPARE(animation.loopCount, 0);
    QCOMPARE(animation.frames.size(), pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        QCOMPARE(Rgb32(animation.frames[i]), Rgb32(pictures[i]));
        // Each shows for the timer's period, as the renderer's frames show for Interval.
        QCOMPARE(animation.endTimes[i], 50 * static_cast<int>(i + 1));
    }
    QVERIFY(pictures[3] != pictures[2]);
    // Nothing else is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("dance.webp")});

    // A second recording, to another file.
    const QString second = dir.filePath(QStringLiteral("second.webp"));
    ChooseFile(second);
    pictures.clear();
    pictures.push_back(form->Image1->Picture());
    form->pictureActions->record->trigger();
    Tick();
    form->pictureActions->record->trigger();
    const DecodedAnimation again = DecodeAnimation(Contents(second));
    QCOMPARE(again.frames.size(), std::size_t{2});
    QCOMPARE(Rgb32(again.frames[1]), Rgb32(pictures[1]));
    // The dialog starts in the folder of the recording before.
    QCOMPARE(QFileInfo(askedSuggestion).absolutePath(), dir.path());
}

void RecordTest::ctrlRStartsAndEndsAndTheMenuHoldsIt()
{
    QAction* const record = form->pictureActions->record;
    QVERIFY(!record->isEnabled());
    PaintOnce();
    QVERIFY(record->isEnabled());
    QCOMPARE(record->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    // In the full screen view too, its menu and its key.
    QVERIFY(form->fullScreen->view->actions().contains(record));
    const QString path = dir.filePath(QStringLiteral("keys.webp"));
    ChooseFile(path);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form->Button1, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(asked, 1);
    QVERIFY(Recorder().Recording());
    QCOMPARE(record->text(), QStringLiteral("Stop recording"));
    Tick();
    QTest::keyClick(form->Button1, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(asked, 1);
    QVERIFY(!Recorder().Recording());
    QCOMPARE(record->text(), QStringLiteral("Record\u2026"));
    QCOMPARE(DecodeAnimation(Contents(path)).frames.size(), std::size_t{2});
}

void RecordTest::cancelledDialogRecordsNothing()
{
    PaintOnce();
    ChooseFile(QString());
    form->pictureActions->record->trigger();
    QCOMPARE(asked, 1);
    QVERIFY(!Recorder().Recording());
    QVERIFY(!form->recordingLabel->isVisible());
    QCOMPARE(BoxText(), QString());
}

void RecordTest::defaultNameHoldsTheDateAndTime()
{
    QCOMPARE(PictureRecorder::DefaultName(QDateTime(QDate(2027, 1, 2), QTime(17, 15, 0))),
             QStringLiteral("wormdance-2027-01-02-171500.webp"));
    PaintOnce();
    ChooseFile(QString());
    form->pictureActions->record->trigger();
    QVERIFY(QRegularExpression(QStringLiteral("^wormdance-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.webp$"))
                .match(QFileInfo(askedSuggestion).fileName())
                .hasMatch());
}

void RecordTest::otherFormatsAreRefused()
{
    PaintOnce();
    const QString path = dir.filePath(QStringLiteral("dance.gif"));
    ChooseFile(path);
    form->pictureActions->record->trigger();
    QVERIFY(!Recorder().Recording());
    QCOMPARE(BoxText(),
             QStringLiteral("Cannot record to '%1': the window records animated WebP (.webp) only.").arg(path));
    QVERIFY(!QFileInfo::exists(path));
}

void RecordTest::failedWriteEndsWithOneBoxAndNoFile_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << "/dev/full" << "No space left on device";
    QTest::newRow("folder gone") << "gone/dance.webp" << "No such file or directory";
}

void RecordTest::failedWriteEndsWithOneBoxAndNoFile()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    const QString path = target.startsWith('/') ? target : dir.filePath(target);
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("gone"))));
    PaintOnce();
    ChooseFile(path);
    form->pictureActions->record->trigger();
    QVERIFY(Recorder().Recording());
    Tick();
    // The folder goes while the recording runs.
    QVERIFY(QDir(dir.filePath(QStringLiteral("gone"))).removeRecursively());
    QSignalSpy ended(&Recorder(), &PictureRecorder::Ended);
    form->pictureActions->record->trigger();
    QCOMPARE(ended.count(), 1);
    QVERIFY(!Recorder().Recording());
    QCOMPARE(VisibleBoxes(), 1);
    QCOMPARE(BoxText(), QStringLiteral("Cannot save the recording to '%1': %2.").arg(path, reason));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // The window goes on, and can record again.
    QVERIFY(CloseBoxes());
    Tick();
    ChooseFile(dir.filePath(QStringLiteral("after.webp")));
    form->pictureActions->record->trigger();
    QVERIFY(Recorder().Recording());
    form->pictureActions->record->trigger();
    QCOMPARE(DecodeAnimation(Contents(dir.filePath(QStringLiteral("after.webp")))).frames.size(), std::size_t{1});
}

void RecordTest::closingTheWindowFinishesTheFile()
{
    PaintOnce();
    const QString path = dir.filePath(QStringLiteral("closed.webp"));
    ChooseFile(path);
    pictures.push_back(form->Image1->Picture());
    form->pictureActions->record->trigger();
    Tick();
    Tick();
    QVERIFY(form->close());
    QVERIFY(!Recorder().Recording());
    const DecodedAnimation animation = DecodeAnimation(Contents(path));
    QCOMPARE(animation.frames.size(), pictures.size());
    QCOMPARE(Rgb32(animation.frames.back()), Rgb32(pictures.back()));
}

QTEST_MAIN(RecordTest)
#include "ui_record_test.moc"
