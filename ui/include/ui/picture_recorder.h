#pragma once
// Recording the window: "Record…" (Ctrl+R, in the picture's menu) asks for a file, then
// every picture the window paints from then on, the one shown first, goes into it at the
// picture's own pixels, as an animated WebP, a GIF or a video by the file's suffix;
// "Stop recording" (Ctrl+R again) ends it and puts the file in place. Each picture shows for the timer's Interval as recording
// started, as the renderer's animation shows its frames. While recording, a label beside
// the picture says so and for how long; it never enters the recording.
//
// The encoding runs on a recorder thread of its own (ui/recording_thread.h): the window
// hands it a copy of each picture, and leaves out a picture that finds the encoder eight
// pictures behind, rather than wait, counting those on the label. A failure (a full disk,
// a folder that cannot be written) ends the recording with one error box and leaves no
// file behind. Closing the window while recording finishes the file first.

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class PictureActions;
class QDateTime;
class QLabel;
class QTimer;
class QWidget;
class RecordingThread;
class TImage;
class ThreadWakeUp;

class PictureRecorder : public QObject {
    Q_OBJECT

public:
    // Asks where to record, starting from the suggested path; an empty path is a cancel.
    using ChooseFile = std::function<QString(QWidget* parent, const QString& suggested)>;

    // Records `image` through the actions' "Record…", showing its state on `indicator`;
    // `frameMilliseconds` tells how long each picture shows. Watches `window` for its close.
    PictureRecorder(TImage* image, PictureActions* actions, QLabel* indicator, std::function<int()> frameMilliseconds,
                    QWidget* window);
    ~PictureRecorder() override;

    // Starts recording, or ends it.
    void Toggle();
    bool Recording() const { return thread_ != nullptr; }
    // Pictures left out of this recording so far: the encoder was behind.
    int LeftOut() const { return leftOut_; }

    // The name offered for a recording started at `when`.
    static QString DefaultName(const QDateTime& when);
    // The real dialog: Qt's own save dialog for the recordings' formats, which adds
    // ".webp" to a new name typed without a suffix.
    static QString AskWithDialog(QWidget* parent, const QString& suggested);

    // Replaceable, so tests can answer in place of the user.
    ChooseFile chooseFile = &PictureRecorder::AskWithDialog;

signals:
    // A recording has ended: its file is in place, or its error box is open.
    void Ended();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Ending { Asked, Failed, Closing };

    void Start();
    void Take();
    void ThreadEnded();
    void Finish(Ending ending);
    void ShowState();

    TImage* image_;
    PictureActions* actions_;
    QLabel* indicator_;
    std::function<int()> frameMilliseconds_;
    QWidget* window_;
    ThreadWakeUp* threadEnds_;
    QTimer* clock_;
    QElapsedTimer since_;
    QString folder_;
    std::unique_ptr<RecordingThread> thread_;
    int leftOut_ = 0;
};
