// Recording the window, on the offscreen platform: every picture painted from the start to
// the end goes into the animated WebP, the GIF or the video (live edits and a new Lines
// among them), decoded again and compared, pixel for pixel where the format is lossless;
// the shortcut, the menu and the label; other formats refused; a failed write ending with
// one box and no file; closing the window while recording finishing the file.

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
#include "picture_files/gif_animation.h"
#include "picture_files/video_file.h"
#include "ui_support.h"
#include "video_frames.h"
#include "webp_frames.h"

namespace {

// Drives a real TForm1 and keeps the pictures it shows in `pictures`, in the order a decoded file
// must give them back. ChooseFile() stands in for the recorder's dialog, PaintOnce() brings up the
// first picture, and Tick() advances the dance one step and notes the result. The record action
// both starts and ends a recording, so a test triggers it twice and decodes the file after the
// second. A picture already on show at the start is the first frame, so tests that compare
// pictures note it before they start. The window is new for each test, while the folder is shared
// and emptied in between.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QImage's == finds images of different formats unequal whatever they show, so both sides are
// brought to one format first. In Format_RGB32 it also leaves the unused top byte out of the
// comparison.
QImage Rgb32(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// QtTest runs the private slots in the order declared, with init() and cleanup() around each test
// and around each row of a _data table. The one object serves them all, so a member keeps its
// value from test to test unless init() resets it.
class RecordTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void recordsEveryPicturePaintedFromStartToEnd();
    void ctrlRStartsAndEndsAndTheMenuHoldsIt();
    void cancelledDialogRecordsNothing();
    void defaultNameHoldsTheDateAndTime();
    void eachFormatHoldsEveryPicture_data();
    void eachFormatHoldsEveryPicture();
    void otherFormatsAreRefused();
    void gifRefusesAnIntervalItCannotTime();
    void failedWriteEndsWithOneBoxAndNoFile_data();
    void failedWriteEndsWithOneBoxAndNoFile();
    void closingTheWindowFinishesTheFile_data();
    void closingTheWindowFinishesTheFile();
    void failedStreamedWriteLeavesNoFile();
    void fullDiskEndsAStreamedRecordingByItself();

private:
    PictureRecorder& Recorder() { return *form->recorder; }
    // With CBSingle checked the picture stays as painted, so further pictures come when a test
    // calls Tick() and the expected frames can be counted exactly.
    void PaintOnce()
    {
        form->CBSingle->setChecked(true);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        form->Settle();
        QCOMPARE(BoxText(), QString());
    }
    // Records a start, two ticks, a live edit, a new Lines and a tick into `path`.
    void RecordADance(const QString& path)
    {
        PaintOnce();
        ChooseFile(path);
        // The recording opens with the picture on show, so it is noted before the trigger. With it
        // the dance gives five pictures: the start, a tick, a tick in white, the new Lines and a
        // last tick.
        pictures.push_back(form->Image1->Picture());
        form->pictureActions->record->trigger();
        QVERIFY(Recorder().Recording());
        Tick();
        form->CBWhite->setChecked(true);
        Tick();
        form->eNWorms->setText(QStringLiteral("3"));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        form->Settle();
        // Lines paints a picture without passing through Tick(), so it has to be noted here or
        // every later frame would be compared with the wrong picture.
        pictures.push_back(form->Image1->Picture());
        Tick();
        form->pictureActions->record->trigger();
        QVERIFY(!Recorder().Recording());
        QCOMPARE(BoxText(), QString());
        QCOMPARE(Recorder().LeftOut(), 0);
    }
    // Calls the timer's handler directly instead of waiting for the timer, so the number of frames
    // does not hang on the machine's speed. The picture is read after Settle(), and is noted
    // whether or not a recording runs.
    void Tick()
    {
        form->chaosTimerTimer();
        form->Settle();
        pictures.push_back(form->Image1->Picture());
    }
    // Replaces the recorder's question for a file name and notes how often it was asked and what
    // was suggested. An empty path acts as a cancelled dialog. The answer stays in place until the
    // next call or until the window goes.
    void ChooseFile(const QString& path)
    {
        Recorder().chooseFile = [this, path](QWidget*, const QString& suggested) {
            ++asked;
            askedSuggestion = suggested;
            return path;
        };
    }

    std::unique_ptr<TForm1> form;
    // Made once for all tests. cleanup() empties it, so a test may check the folder's whole
    // listing.
    QTemporaryDir dir;
    // The expected frames, oldest first. A test that records twice and compares both files has to
    // clear it in between.
    std::vector<QImage> pictures;
    int asked = 0;
    QString askedSuggestion;
};

void RecordTest::init()
{
    // The recorder belongs to the window, so a new window also brings a recorder with no recording
    // running and no chooseFile answer left from the test before.
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(dir.isValid());
    pictures.clear();
    asked = 0;
}

void RecordTest::cleanup()
{
    // The window goes first, and with it its recorder, before the boxes are closed and the folder
    // is emptied.
    form.reset();
    QVERIFY(CloseBoxes());
    QDir(dir.path()).removeRecursively();
    // removeRecursively() takes the folder itself away too. It is made again at the same path
    // because `dir` lives on and the next test writes there.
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
    // The time is compared only as far as 0:0, so a label that already reads 0:01 passes as well.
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
    // The spy has to exist before the trigger that ends the recording. The count is read straight
    // after it without waiting, so the file must be finished by the time trigger() returns.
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
    // In an animated WebP a loop count of 0 means it repeats for ever.
    QCOMPARE(animation.loopCount, 0);
    // Checked before the loop, which indexes the decoded frames by the number of pictures. There
    // are six here, so the end times run 50, 100 and so on up to 300 ms.
    QCOMPARE(animation.frames.size(), pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        QCOMPARE(Rgb32(animation.frames[i]), Rgb32(pictures[i]));
        // Each shows for the timer's period, as the renderer's frames show for Interval.
        QCOMPARE(animation.endTimes[i], 50 * static_cast<int>(i + 1));
    }
    // Picture 2 is the last before White was checked and picture 3 the first after it. Were they
    // equal, the frames would match without showing that the live edit was recorded.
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
    // Until Lines has painted a picture there is nothing to record.
    QVERIFY(!record->isEnabled());
    PaintOnce();
    QVERIFY(record->isEnabled());
    QCOMPARE(record->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    // In the full screen view too, its menu and its key.
    QVERIFY(form->fullScreen->view->actions().contains(record));
    const QString path = dir.filePath(QStringLiteral("keys.webp"));
    ChooseFile(path);
    // Qt delivers a shortcut only in the active window, so the key presses below would do nothing
    // without this wait.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form->Button1, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(asked, 1);
    QVERIFY(Recorder().Recording());
    QCOMPARE(record->text(), QStringLiteral("Stop recording"));
    Tick();
    QTest::keyClick(form->Button1, Qt::Key_R, Qt::ControlModifier);
    // Still one question: ending a recording must not ask for a file again.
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
    // A fixed moment checks the exact form, 17:15:00 giving 171500. The name suggested by the
    // window below comes from the real clock, so only its pattern can be checked.
    QCOMPARE(PictureRecorder::DefaultName(QDateTime(QDate(2027, 1, 2), QTime(17, 15, 0))),
             QStringLiteral("wormdance-2027-01-02-171500.webp"));
    PaintOnce();
    // The suggestion is noted before the empty answer cancels, so the name can be checked without
    // recording anything.
    ChooseFile(QString());
    form->pictureActions->record->trigger();
    QVERIFY(QRegularExpression(QStringLiteral("^wormdance-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.webp$"))
                .match(QFileInfo(askedSuggestion).fileName())
                .hasMatch());
}

void RecordTest::eachFormatHoldsEveryPicture_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("storedSize");   // 4:2:0 needs an even size: one row and column of black
    QTest::addColumn<double>("leastPsnr");   // INFINITY: exact
    QTest::newRow("gif") << "dance.gif" << 553 << double(INFINITY);
    QTest::newRow("mkv") << "dance.mkv" << 553 << double(INFINITY);
    QTest::newRow("mp4") << "dance.mp4" << 554 << 28.0;
    QTest::newRow("webm") << "dance.webm" << 554 << 28.0;
    // The format has to be found from the suffix whatever its case, and the file must keep the
    // name as typed.
    QTest::newRow("upper case") << "DANCE.GIF" << 553 << double(INFINITY);
}

void RecordTest::eachFormatHoldsEveryPicture()
{
    QFETCH(QString, file);
    QFETCH(int, storedSize);
    QFETCH(double, leastPsnr);
    const QString path = dir.filePath(file);
    RecordADance(path);
    // Hidden files and folders are listed too, so a temporary left beside the finished file would
    // fail here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{file});
    std::vector<RgbFrame> decoded;
    if (file.endsWith(QStringLiteral(".gif"), Qt::CaseInsensitive)) {
        const DecodedGif gif = DecodeGif(path.toStdString());
        QVERIFY(gif.valid);
        QVERIFY(gif.loops);
        QCOMPARE(gif.width, storedSize);
        QCOMPARE(gif.height, storedSize);
        // The timer's 50 ms is 5 hundredths exactly.
        QCOMPARE(gif.delays, std::vector<int>(pictures.size(), 5));
        decoded = gif.frames;
    } else {
        const DecodedVideo video = DecodeVideo(path.toStdString());
        QVERIFY(video.valid);
        QCOMPARE(video.width, storedSize);
        QCOMPARE(video.height, storedSize);
        // A video frame carries the time it starts, not the time it ends as in the WebP test: five
        // pictures give 0, 50, 100, 150 and 200 ms.
        std::vector<int64_t> times;
        for (std::size_t k = 0; k < pictures.size(); ++k)
            times.push_back(50 * static_cast<int64_t>(k));
        QCOMPARE(video.milliseconds, times);
        decoded = video.frames;
    }
    QCOMPARE(decoded.size(), pictures.size());
    for (std::size_t k = 0; k < decoded.size(); ++k) {
        int padding = 0;
        // Cuts a 554 by 554 frame back to the 553 by 553 picture, leaving the added row and column
        // out of the comparison. Where the stored size is 553 nothing is cut away.
        const RgbFrame picture = Cropped(decoded[k], storedSize, storedSize, 553, 553, padding);
        const RgbFrame expected = RgbFrameOf(pictures[k]);
        QVERIFY2(padding <= 16, qPrintable(QStringLiteral("frame %1: padding %2").arg(k).arg(padding)));
        if (leastPsnr == INFINITY) {
            // A GIF frame's palette holds at most 256 colours, so an exact match can be asked for
            // only while the picture has no more than that.
            QVERIFY(Colours(expected) <= 256);
            QVERIFY2(picture == expected, qPrintable(QStringLiteral("frame %1").arg(k)));
        } else {
            const double psnr = Psnr(picture, expected);
            QVERIFY2(psnr >= leastPsnr, qPrintable(QStringLiteral("frame %1: %2 dB").arg(k).arg(psnr)));
        }
    }
    // In RecordADance() picture 2 is the last of the old dance and picture 3 the first of the new
    // Lines, so this shows that the new fields changed the picture.
    QVERIFY(pictures[3] != pictures[2]);
}

void RecordTest::otherFormatsAreRefused()
{
    PaintOnce();
    const QString path = dir.filePath(QStringLiteral("dance.png"));
    ChooseFile(path);
    form->pictureActions->record->trigger();
    QVERIFY(!Recorder().Recording());
    QCOMPARE(BoxText(),
             QStringLiteral("Cannot record to '%1': the window records to .webp, .gif, .mp4, .webm or .mkv files.")
                 .arg(path));
    QVERIFY(!QFileInfo::exists(path));
}

void RecordTest::gifRefusesAnIntervalItCannotTime()
{
    // A GIF counts its delays in hundredths of a second in 16 bits, so the longest is 65535
    // hundredths, or 655350 ms. An Interval of 10 ms would be a single hundredth, below the least
    // of 20 ms.
    form->eInterval->setText(QStringLiteral("10"));
    PaintOnce();
    const QString path = dir.filePath(QStringLiteral("fast.gif"));
    ChooseFile(path);
    form->pictureActions->record->trigger();
    QVERIFY(!Recorder().Recording());
    QCOMPARE(BoxText(), QStringLiteral("Cannot record to '%1': Interval must be from 20 to 655350 ms for a GIF "
                                       "animation, not 10.")
                            .arg(path));
    QVERIFY(!QFileInfo::exists(path));
}

void RecordTest::failedWriteEndsWithOneBoxAndNoFile_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    // On Linux /dev/full can be opened, but each write to it fails for want of space, so a full
    // disk is met without filling one.
    QTest::newRow("full disk") << "/dev/full" << "No space left on device";
    QTest::newRow("folder gone") << "gone/dance.webp" << "No such file or directory";
}

void RecordTest::failedWriteEndsWithOneBoxAndNoFile()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    // An absolute target is used as it stands, since dir.filePath() is meant for names inside the
    // test's folder.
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
    // The failure comes out when the recording ends, not at the tick before, and Ended must still
    // be sent exactly once.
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
    // No tick came between start and end, so the file holds just the picture on show at the start.
    QCOMPARE(DecodeAnimation(Contents(dir.filePath(QStringLiteral("after.webp")))).frames.size(), std::size_t{1});
}

void RecordTest::closingTheWindowFinishesTheFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("webp") << "closed.webp";
    QTest::newRow("gif") << "closed.gif";
    QTest::newRow("mkv") << "closed.mkv";
}

void RecordTest::closingTheWindowFinishesTheFile()
{
    QFETCH(QString, file);
    PaintOnce();
    const QString path = dir.filePath(file);
    ChooseFile(path);
    pictures.push_back(form->Image1->Picture());
    form->pictureActions->record->trigger();
    Tick();
    Tick();
    // Closing does not destroy the window, which `form` still owns, so the recorder can be asked
    // afterwards. Three frames are expected: the start and two ticks.
    QVERIFY(form->close());
    QVERIFY(!Recorder().Recording());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{file});
    if (file.endsWith(QStringLiteral(".webp"))) {
        const DecodedAnimation animation = DecodeAnimation(Contents(path));
        QCOMPARE(animation.frames.size(), pictures.size());
        QCOMPARE(Rgb32(animation.frames.back()), Rgb32(pictures.back()));
    } else {
        const std::vector<RgbFrame> frames = file.endsWith(QStringLiteral(".gif"))
                                                 ? DecodeGif(path.toStdString()).frames
                                                 : DecodeVideo(path.toStdString()).frames;
        QCOMPARE(frames.size(), pictures.size());
        QVERIFY(frames.back() == RgbFrameOf(pictures.back()));
    }
}

// A GIF and a video go to a temporary beside the file as they are written: a folder gone
// while recording fails the end, and a full disk the first frames, each with one box and
// nothing left.
void RecordTest::failedStreamedWriteLeavesNoFile()
{
    const QString folder = dir.filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("dance.mkv"));
    PaintOnce();
    ChooseFile(path);
    form->pictureActions->record->trigger();
    QVERIFY(Recorder().Recording());
    Tick();
    // Linux lets a file be removed while it is open and still be written to, so the loss of the
    // folder need not show before the recording ends.
    QVERIFY(QDir(folder).removeRecursively());
    QSignalSpy ended(&Recorder(), &PictureRecorder::Ended);
    form->pictureActions->record->trigger();
    QCOMPARE(ended.count(), 1);
    QVERIFY(!Recorder().Recording());
    QCOMPARE(VisibleBoxes(), 1);
    // Only the start of the text is compared, up to the path; the reason that follows it is left
    // open.
    QVERIFY2(BoxText().startsWith(QStringLiteral("Cannot write '%1': ").arg(path)), qPrintable(BoxText()));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(CloseBoxes());
    // The window goes on, and can record again.
    Tick();
    const QString after = dir.filePath(QStringLiteral("after.gif"));
    ChooseFile(after);
    form->pictureActions->record->trigger();
    QVERIFY(Recorder().Recording());
    form->pictureActions->record->trigger();
    QCOMPARE(DecodeGif(after.toStdString()).frames.size(), std::size_t{1});
}

// Written as it goes, a GIF meets the full disk while the window still records: the
// recording ends by itself, with one box.
void RecordTest::fullDiskEndsAStreamedRecordingByItself()
{
    const QString path = dir.filePath(QStringLiteral("full.gif"));
    // The link gives the device a name ending in .gif, which the recorder needs to choose the
    // format. cleanup() removes the link, not the device.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
    PaintOnce();
    ChooseFile(path);
    form->pictureActions->record->trigger();
    QSignalSpy ended(&Recorder(), &PictureRecorder::Ended);
    // Stops early once the recording has ended; otherwise four ticks give the writer frames to
    // fail on.
    for (int k = 0; k < 4 && Recorder().Recording(); ++k)
        Tick();
    // The end may arrive through the event loop after the last tick, so this keeps the loop
    // running for up to a minute rather than checking once.
    QTRY_VERIFY_WITH_TIMEOUT(!Recorder().Recording(), 60000);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(VisibleBoxes(), 1);
    QVERIFY2(BoxText().contains(QStringLiteral("No space left on device")), qPrintable(BoxText()));
}

QTEST_MAIN(RecordTest)
#include "ui_record_test.moc"
