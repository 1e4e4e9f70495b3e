#include "ui/picture_recorder.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <string>
#include <utility>

#include "picture/pixel_surface.h"
#include "platform/errors.h"
#include "platform/file_writer.h"
#include "ui/error_display.h"
#include "ui/picture_actions.h"
#include "ui/recording_thread.h"
#include "ui/thread_wake_up.h"
#include "ui/timage.h"

namespace {

// The save dialog's default, added to a name typed without a suffix.
const QString kSuffix = QStringLiteral("webp");

// The picture as the encoder takes it: RGB32 holds 0xffRRGGBB words, as PixelPicture does.
PixelPicture Copy(const QImage& image)
{
    PixelPicture picture{image.width(), image.height(), {}};
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(picture.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width),
                    rgb.constScanLine(y), static_cast<std::size_t>(picture.width) * 4);
    return picture;
}

QString Elapsed(qint64 milliseconds)
{
    const qint64 seconds = milliseconds / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

PictureRecorder::PictureRecorder(TImage* image, PictureActions* actions, QLabel* indicator,
                                 std::function<int()> frameMilliseconds, QWidget* window)
    : QObject(window), image_(image), actions_(actions), indicator_(indicator),
      frameMilliseconds_(std::move(frameMilliseconds)), window_(window),
      threadEnds_(new ThreadWakeUp([this] { ThreadEnded(); }, this)), clock_(new QTimer(this)),
      folder_(PictureActions::StartFolder())
{
    indicator_->hide();
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &PictureRecorder::ShowState);
    connect(actions_->record, &QAction::triggered, this,
            [this] { ErrorDisplay::Guard([this] { Toggle(); }, actions_->Over()); });
    connect(image_, &TImage::Painted, this, &PictureRecorder::Take);
    window_->installEventFilter(this);
}

PictureRecorder::~PictureRecorder()
{
    // The thread calls back into the wake-up, which goes after it.
    thread_.reset();
}

QString PictureRecorder::DefaultName(const QDateTime& when)
{
    return when.toString(QStringLiteral("'wormdance-'yyyy-MM-dd-HHmmss'.webp'"));
}

QString PictureRecorder::AskWithDialog(QWidget* parent, const QString& suggested)
{
    return PictureActions::AskForFile(parent, suggested, QStringLiteral("Record"),
                                      QStringLiteral("Recordings (*.webp *.gif *.mp4 *.webm *.mkv)"), kSuffix);
}

void PictureRecorder::Toggle()
{
    if (Recording())
        Finish(Ending::Asked);
    else
        Start();
}

void PictureRecorder::Start()
{
    // Asked before the dialog: the picture the recording starts from is the one the user
    // saw when asking.
    const QImage first = image_->Picture();
    if (first.isNull())
        return;
    const QString path =
        chooseFile(actions_->Over(), QDir(folder_).filePath(DefaultName(QDateTime::currentDateTime())));
    if (path.isEmpty())
        return;
    const std::string name = QFile::encodeName(path).toStdString();
    const int frameMilliseconds = frameMilliseconds_();
    std::string problem = RecordingThread::FormatProblem(name, frameMilliseconds);
    if (problem.empty())
        problem = WritingProblem(name);
    if (!problem.empty())
        throw AppError(QStringLiteral("Cannot record to '%1': %2")
                           .arg(QDir::toNativeSeparators(path), QString::fromStdString(problem))
                           .toStdString());
    folder_ = QFileInfo(path).absolutePath();
    const ThreadWakeUp* ends = threadEnds_;
    thread_ = std::make_unique<RecordingThread>(name, first.width(), first.height(), frameMilliseconds,
                                                [ends] { ends->Give(); });
    leftOut_ = 0;
    // The picture may have been painted again behind the dialog: the one shown now first.
    thread_->Offer(Copy(image_->Picture()));
    since_.start();
    clock_->start();
    actions_->record->setText(QStringLiteral("Stop recording"));
    ShowState();
}

void PictureRecorder::Take()
{
    if (Recording() && !thread_->Offer(Copy(image_->Picture()))) {
        ++leftOut_;
        ShowState();
    }
}

void PictureRecorder::ShowState()
{
    QString state = QStringLiteral("\u25cf Recording %1").arg(Elapsed(since_.elapsed()));
    if (leftOut_ > 0)
        state += QStringLiteral(" (%1 left out)").arg(leftOut_);
    indicator_->setText(state);
    indicator_->adjustSize();
    indicator_->show();
}

void PictureRecorder::ThreadEnded()
{
    // A recording ended by the user has been collected already; this one failed on its own.
    if (Recording() && thread_->HasEnded())
        Finish(Ending::Failed);
}

void PictureRecorder::Finish(Ending ending)
{
    clock_->stop();
    indicator_->hide();
    actions_->record->setText(QStringLiteral("Record\u2026"));
    // The thread, given up now, finishes the file first: the waiting pictures, the
    // encoder's drain, a WebP's assembly and the write, each bounded by the queue and the
    // room.
    const std::unique_ptr<RecordingThread> thread = std::move(thread_);
    thread->Stop();
    const std::string problem = thread->Wait();
    if (!problem.empty()) {
        // A window closing takes its boxes with it: this one is waited for.
        if (ending == Ending::Closing)
            ErrorDisplay::ShowAndWait(problem);
        else
            ErrorDisplay::Show(problem, actions_->Over());
    }
    emit Ended();
}

bool PictureRecorder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Close && Recording())
        Finish(Ending::Closing);
    return QObject::eventFilter(watched, event);
}
