#include "tools/frame_files.h"

#include <QDir>

#include "platform/errors.h"
#include "tools/render_job.h"

namespace {
// A flush costs about as much for one small file as for many; a batch of frames (some
// 15 KB each) waits in temporaries, so a crash leaves at most this many of them behind.
constexpr std::size_t kFramesPerFlush = 16;

[[noreturn]] void CannotWrite(const QString& name, const QString& reason)
{
    throw AppError(QStringLiteral("Cannot write '%1': %2").arg(name, reason).toStdString());
}
} // namespace

FrameFiles::~FrameFiles()
{
    batch_.Commit();
}

void FrameFiles::Write(uint64_t index, const QByteArray& png)
{
    if (index == 0 && !QDir().mkpath(folder_))
        throw AppError(QStringLiteral("Cannot make the folder '%1'").arg(folder_).toStdString());
    const QString name = FramePath(folder_, index);
    const QString problem = batch_.Add(name, png);
    if (!problem.isEmpty())
        CannotWrite(name, problem);
    if (batch_.Waiting() >= kFramesPerFlush)
        Finish();
}

void FrameFiles::Finish()
{
    const FileBatch::Failure failure = batch_.Commit();
    if (!failure.reason.isEmpty())
        CannotWrite(failure.name, failure.reason);
}
