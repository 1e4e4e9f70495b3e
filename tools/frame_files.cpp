#include "tools/frame_files.h"

#include <string>
#include <system_error>
#include <utility>

#include "platform/errors.h"
#include "tools/render_job.h"

namespace {
// A flush costs about as much for one small file as for many; a batch of frames (a few
// KB each) waits in temporaries, so a crash leaves at most twice this many behind.
constexpr std::size_t kFramesPerFlush = 16;

void Raise(const FileBatch::Failure& failure)
{
    if (!failure.reason.empty())
        throw AppError("Cannot write '" + failure.name + "': " + failure.reason);
}
} // namespace

FrameFiles::FrameFiles(std::string folder)
    : folder_(std::move(folder)), order_(NewKeptOrder()), writing_(std::make_unique<FileBatch>(order_))
{
}

FrameFiles::~FrameFiles()
{
    try {
        AwaitCommit();
    } catch (...) {
        // Told by the run already, or dropped with the run's own failure.
    }
    writing_->Commit();
}

void FrameFiles::Write(uint64_t index, std::span<const char> png)
{
    if (index == 0) {
        const std::string problem = MakeFolders(folder_);
        if (!problem.empty())
            throw AppError("Cannot make the folder '" + folder_ + "': " + problem);
    }
    const std::string name = FramePath(folder_, index);
    const std::string problem = writing_->Add(name, png);
    if (!problem.empty())
        Raise({name, problem});
    if (writing_->Waiting() >= kFramesPerFlush)
        CommitInTurn();
}

void FrameFiles::Finish()
{
    AwaitCommit();
    Raise(writing_->Commit());
}

void FrameFiles::CommitInTurn()
{
    AwaitCommit();
    committing_ = std::exchange(writing_, std::make_unique<FileBatch>(order_));
    try {
        committed_ = std::async(std::launch::async, [batch = committing_.get()] { return batch->Commit(); });
    } catch (const std::system_error&) {
        // No thread could start: the batch goes in place here.
        Raise(std::exchange(committing_, nullptr)->Commit());
    }
}

void FrameFiles::AwaitCommit()
{
    if (!committed_.valid())
        return;
    const FileBatch::Failure failure = committed_.get();
    committing_.reset();
    if (!failure.reason.empty()) {
        writing_ = std::make_unique<FileBatch>(order_);
        Raise(failure);
    }
}
