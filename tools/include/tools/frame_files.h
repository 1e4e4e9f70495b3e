#pragma once
// A run's frames as files in a folder, flushed to the disk a batch at a time (FileBatch):
// no frame is ever half written under its name, and every frame is on the disk under its
// name once Finish has returned.

#include <cstdint>
#include <span>
#include <string>

#include "platform/file_writer.h"

class FrameFiles {
public:
    explicit FrameFiles(std::string folder) : folder_(std::move(folder)) {}
    // Frames written but not yet in place are put there: a failed run keeps the frames it
    // painted before the failure, which is the error it reports.
    ~FrameFiles();
    FrameFiles(const FrameFiles&) = delete;
    FrameFiles& operator=(const FrameFiles&) = delete;

    // Frame `index` (FramePath), the frames coming in order from 0; the folder is made
    // with the first. Raises AppError naming the file that could not be written.
    void Write(uint64_t index, std::span<const char> png);
    // Puts every frame written in place. Raises AppError as Write does.
    void Finish();

private:
    std::string folder_;
    FileBatch batch_;
};
