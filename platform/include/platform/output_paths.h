#pragma once
// Where a run's files may go, told before the run: a picture (OUTPUT), an animation, a
// video and a folder of numbered frames, any of them left out, the first two also "-" for
// standard output. Picture data never goes to a terminal, and no file the run writes may be another
// it writes (the one written last would replace it), also where links or a shell's
// redirection of standard output lead there. Paths are the file system's bytes; links are
// followed as the file writer follows them (file_writer.h's FollowLinks). The refusals are
// worded as wormdance-render's command line names the files.

#include <cstdint>
#include <optional>
#include <string>

struct OutputPaths {
    std::string output;      // the picture; "-" for standard output; empty for none
    std::string animation;   // "-" for standard output; empty for none
    std::string framesDir;   // the frames' folder; empty for none
    uint64_t lastFrame = 0;  // the frames are 0 to this
    std::string video;       // empty for none
};

// "-": standard output.
inline constexpr const char* kStandardOutputName = "-";

// Whether `name` is a file to write: neither left out nor standard output.
bool NamesAFile(const std::string& name);

// Frame `index`'s name alone: frame-00000.png and on.
std::string FrameName(uint64_t index);
// The name of frame `index` in `folder`, after the folder and a "/" (one trailing "/" of
// the folder's is not doubled).
std::string FramePath(const std::string& folder, uint64_t index);

// Whether picture data would reach a terminal: standard output while it is one and
// something goes there, or a named picture, animation, video or frame of the run that is one
// (/dev/tty, /dev/stdout on a terminal). FIFOs are not opened to tell (their open would
// wait for a reader).
bool WritesToTerminal(const OutputPaths& paths);

// Why the picture, the animation, the video and the frames cannot all be written as named:
// one of the first three is one of the frames the run writes (by name, or where a frame
// already there leads), two of them are one file (a device or a FIFO they may share), or
// standard output is a file the run replaces by name (`> frames/frame-00001.png`). Empty
// when they can.
std::string OutputPathsClash(const OutputPaths& paths);

// Whether the folder `name` lies in is missing and one the run makes, as it makes the
// frames' folder and those above it that are missing (nothing can be told of writing there
// before the run).
bool InFoldersTheRunMakes(const OutputPaths& paths, const std::string& name);

// Files or links to them in the frames' folder named as frames beyond the run's last: an
// earlier, longer run's, which would pass for part of this one.
struct LaterFrames {
    uint64_t count = 0;
    uint64_t first = 0;
    uint64_t last = 0;
};
LaterFrames FindLaterFrames(const OutputPaths& paths);
