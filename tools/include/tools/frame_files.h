#pragma once
// A run's frames as files in a folder, flushed to the disk a batch at a time (FileBatch):
// no frame is ever half written under its name, and every frame is on the disk under its
// name once Finish has returned. A full batch is flushed and put in place on a thread of
// its own while the next batch is written, one batch at a time, in order.

#include <cstdint>
#include <future>
#include <memory>
#include <span>
#include <string>

#include "platform/file_writer.h"

class FrameFiles {
public:
    explicit FrameFiles(std::string folder);
    // Frames written but not yet in place are put there: a failed run keeps the frames it
    // painted before the failure, which is the error it reports.
    ~FrameFiles();
    FrameFiles(const FrameFiles&) = delete;
    FrameFiles& operator=(const FrameFiles&) = delete;

    // Frame `index` (FramePath), the frames coming in order from 0; the folder is made
    // with the first. Raises AppError naming the file that could not be written, also
    // for a frame of an earlier batch that could not be put in place.
    void Write(uint64_t index, std::span<const char> png);
    // Puts every frame written in place. Raises AppError as Write does.
    void Finish();

private:
    // Hands the batch being written to the flushing thread (or, where none can start,
    // puts it in place at once).
    void CommitInTurn();
    // Waits until the batch on the flushing thread is in place. Where it failed, the frames
    // written since are dropped, as they would follow a missing one, and its failure raised.
    void AwaitCommit();

    std::string folder_;
    // Every batch's: a stop while a failed batch is still on the flushing thread puts none
    // of the frames written since in place, after the missing one.
    KeptOrder order_;
    std::unique_ptr<FileBatch> writing_;
    std::unique_ptr<FileBatch> committing_;   // on the flushing thread until `committed_` is ready
    std::future<FileBatch::Failure> committed_;
};
