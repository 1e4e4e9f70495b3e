#include "tools/frame_files.h"

#include <string>

#include <QFile>

#include "platform/errors.h"
#include "tools/render_job.h"

namespace {
// A flush costs about as much for one small file as for many; a batch of frames (some
// 15 KB each) waits in temporaries, so a crash leaves at most this many of them behind.
constexpr std::size_t kFramesPerFlush = 16;

[[noreturn]] void CannotWrite(const QString& name, const std::string& reason)
{
    throw AppError(QStringLiteral("Cannot write '%1': ").arg(name).toStdString() + reason);
}
} // namespace

FrameFiles::~FrameFiles()
{
    batch_.Commit();
}

void FrameFiles::Write(uint64_t index, const QByteArray& png)
{
    if (index == 0) {
        const std::string problem = MakeFolders(QFile::encodeName(folder_).toStdString());
        if (!problem.empty())
            throw AppError(QStringLiteral("Cannot make the folder '%1': ").arg(folder_).toStdString() + problem);
    }
    const QString name = FramePath(folder_, index);
    const std::string problem = batch_.Add(QFile::encodeName(name).toStdString(), png);
    if (!problem.empty())
        CannotWrite(name, problem);
    if (batch_.Waiting() >= kFramesPerFlush)
        Finish();
}

void FrameFiles::Finish()
{
    const FileBatch::Failure failure = batch_.Commit();
    if (!failure.reason.empty())
        CannotWrite(QFile::decodeName(failure.name.c_str()), failure.reason);
}
