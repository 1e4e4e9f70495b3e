#include "tools/frame_files.h"

#include <string>

#include "platform/errors.h"
#include "tools/render_job.h"

namespace {
// A flush costs about as much for one small file as for many; a batch of frames (some
// 15 KB each) waits in temporaries, so a crash leaves at most this many of them behind.
constexpr std::size_t kFramesPerFlush = 16;

[[noreturn]] void CannotWrite(const std::string& name, const std::string& reason)
{
    throw AppError("Cannot write '" + name + "': " + reason);
}
} // namespace

FrameFiles::~FrameFiles()
{
    batch_.Commit();
}

void FrameFiles::Write(uint64_t index, std::span<const char> png)
{
    if (index == 0) {
        const std::string problem = MakeFolders(folder_);
        if (!problem.empty())
            throw AppError("Cannot make the folder '" + folder_ + "': " + problem);
    }
    const std::string name = FramePath(folder_, index);
    const std::string problem = batch_.Add(name, png);
    if (!problem.empty())
        CannotWrite(name, problem);
    if (batch_.Waiting() >= kFramesPerFlush)
        Finish();
}

void FrameFiles::Finish()
{
    const FileBatch::Failure failure = batch_.Commit();
    if (!failure.reason.empty())
        CannotWrite(failure.name, failure.reason);
}
