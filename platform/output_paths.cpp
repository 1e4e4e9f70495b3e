#include "platform/output_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/file_writer.h"

namespace {

constexpr std::string_view kStandardOutput = kStandardOutputName;

// The index of a frame's name as this program writes it ("frame-007.png" is somebody
// else's), or nullopt.
std::optional<uint64_t> FrameIndex(const std::string& name)
{
    constexpr std::size_t kPrefix = 6;   // "frame-"
    constexpr std::size_t kSuffix = 4;   // ".png"
    if (name.size() <= kPrefix + kSuffix || name.compare(0, kPrefix, "frame-") != 0 ||
        name.compare(name.size() - kSuffix, kSuffix, ".png") != 0)
        return std::nullopt;
    uint64_t index = 0;
    for (std::size_t at = kPrefix; at < name.size() - kSuffix; ++at) {
        const char c = name[at];
        if (c < '0' || c > '9' || index > (UINT64_MAX - static_cast<uint64_t>(c - '0')) / 10)
            return std::nullopt;
        index = index * 10 + static_cast<uint64_t>(c - '0');
    }
    if (FrameName(index) != name)
        return std::nullopt;
    return index;
}

// Calls `visit` with the index of every entry of the frames' folder named as a frame, in
// the folder's order; none where there is no such folder yet.
void VisitFrameNames(const std::string& framesDir, const std::function<void(uint64_t)>& visit)
{
    if (framesDir.empty())
        return;
    DIR* folder = opendir(framesDir.c_str());
    if (folder == nullptr)
        return;
    while (const dirent* entry = readdir(folder)) {
        if (const std::optional<uint64_t> index = FrameIndex(entry->d_name))
            visit(*index);
    }
    closedir(folder);
}

// Whether writing `path` in place would write to a terminal: a character device, or a
// link to one (/dev/stdout, /dev/tty), that is a terminal. Only such a device is opened
// here: a FIFO's open would wait for its reader.
bool IsTerminal(const std::string& path)
{
    if (!NamesAFile(path))
        return false;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode))
        return false;
    const int descriptor = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;   // the write will say why it cannot
    const bool terminal = isatty(descriptor) != 0;
    close(descriptor);
    return terminal;
}

// Where a name leads, as an absolute path: its links followed as the file writer follows
// them (a link to a file not made yet leads where that file will be made), then its
// folders resolved as far as they exist, the rest as written (folders not there yet are
// made as written). The name as written where it cannot be looked up.
std::filesystem::path Resolved(const std::string& name)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(name, error);
    std::optional<std::string> followed;
    if (!error)
        followed = FollowLinks(absolute.string());
    std::filesystem::path resolved;
    if (followed)
        resolved = std::filesystem::weakly_canonical(*followed, error);
    if (!followed || error)
        resolved = std::filesystem::path(name).lexically_normal();
    return resolved.has_filename() ? resolved : resolved.parent_path();
}

// Whether the file `name` is one of the frames the run writes, which it would replace
// (or be replaced by): a frame's name within the run's count, in the frames' folder, or
// where such a name already there leads (a link to OUTPUT among the frames).
bool IsOneOfTheFrames(const OutputPaths& paths, const std::string& name)
{
    if (paths.framesDir.empty() || !NamesAFile(name))
        return false;
    const std::filesystem::path file = Resolved(name);
    const std::optional<uint64_t> index = FrameIndex(file.filename().string());
    if (index && *index <= paths.lastFrame && file.parent_path() == Resolved(paths.framesDir))
        return true;
    bool ledTo = false;
    VisitFrameNames(paths.framesDir, [&](uint64_t frame) {
        ledTo = ledTo || (frame <= paths.lastFrame && Resolved(FramePath(paths.framesDir, frame)) == file);
    });
    return ledTo;
}

// Whether two of the run's files lead to one, which the one written last would replace.
// A device or a FIFO both may share (/dev/null).
bool OneFile(const std::string& name, const std::string& other)
{
    if (!NamesAFile(name) || !NamesAFile(other))
        return false;
    const std::filesystem::path file = Resolved(name);
    if (file != Resolved(other))
        return false;
    struct stat status {};
    return stat(file.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

// The file standard output is where it is a regular one (a shell's `> file`); none for a
// pipe, a device or a terminal, which nothing here replaces.
std::optional<struct stat> StandardOutputFile()
{
    struct stat status {};
    if (fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return status;
}

// Whether the file `name` leads to, after any links, is `file`.
bool LeadsTo(const std::string& name, const struct stat& file)
{
    struct stat status {};
    return NamesAFile(name) && stat(name.c_str(), &status) == 0 && status.st_dev == file.st_dev &&
           status.st_ino == file.st_ino;
}

// Whether `file` is one of the frames the run writes: a frame's name within the run's
// count that is already there (as the shell makes a file it redirects to) and leads to it.
bool IsAFrameThere(const OutputPaths& paths, const struct stat& file)
{
    bool frame = false;
    VisitFrameNames(paths.framesDir, [&](uint64_t index) {
        frame = frame || (index <= paths.lastFrame && LeadsTo(FramePath(paths.framesDir, index), file));
    });
    return frame;
}

// Why what goes to standard output cannot: it is a file the run replaces by name (a frame,
// or the named OUTPUT or animation), so that it would end in a file no name leads to, or
// replace the other. Empty when it can.
std::string StandardOutputClash(const OutputPaths& paths)
{
    const bool outputThere = paths.output == kStandardOutput;
    if (!outputThere && paths.animation != kStandardOutput)
        return {};
    const std::optional<struct stat> file = StandardOutputFile();
    if (!file)
        return {};
    if (IsAFrameThere(paths, *file))
        return std::string("Standard output is one of the frames: ") + (outputThere ? "OUTPUT.png" : "--animation") +
               " must be another file.";
    if (outputThere && LeadsTo(paths.animation, *file))
        return "Standard output is the animation's file too: OUTPUT.png and --animation must be two files.";
    if (!outputThere && LeadsTo(paths.output, *file))
        return "'" + paths.output + "' is the animation's file too: OUTPUT.png and --animation must be two files.";
    if (LeadsTo(paths.video, *file))
        return std::string("Standard output is the video's file too: ") + (outputThere ? "OUTPUT.png" : "--animation") +
               " and --video must be two files.";
    return {};
}

} // namespace

bool NamesAFile(const std::string& name) { return !name.empty() && name != kStandardOutput; }

std::string FrameName(uint64_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05llu.png", static_cast<unsigned long long>(index));
    return name;
}

std::string FramePath(const std::string& folder, uint64_t index)
{
    std::string path = folder;
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + FrameName(index);
}

bool WritesToTerminal(const OutputPaths& paths)
{
    if ((paths.output == kStandardOutput || paths.animation == kStandardOutput) && isatty(STDOUT_FILENO) != 0)
        return true;
    bool frameIsTerminal = false;
    VisitFrameNames(paths.framesDir, [&](uint64_t index) {
        frameIsTerminal =
            frameIsTerminal || (index <= paths.lastFrame && IsTerminal(FramePath(paths.framesDir, index)));
    });
    return frameIsTerminal || IsTerminal(paths.output) || IsTerminal(paths.animation) || IsTerminal(paths.video);
}

std::string OutputPathsClash(const OutputPaths& paths)
{
    if (IsOneOfTheFrames(paths, paths.output))
        return "'" + paths.output + "' is one of the frames: OUTPUT.png must be another file.";
    if (IsOneOfTheFrames(paths, paths.animation))
        return "'" + paths.animation + "' is one of the frames: --animation must be another file.";
    if (IsOneOfTheFrames(paths, paths.video))
        return "'" + paths.video + "' is one of the frames: --video must be another file.";
    if (OneFile(paths.output, paths.animation))
        return "'" + paths.output + "' is the animation's file too: OUTPUT.png and --animation must be two files.";
    if (OneFile(paths.output, paths.video))
        return "'" + paths.output + "' is the video's file too: OUTPUT.png and --video must be two files.";
    if (OneFile(paths.animation, paths.video))
        return "'" + paths.animation + "' is the video's file too: --animation and --video must be two files.";
    return StandardOutputClash(paths);
}

bool InFoldersTheRunMakes(const OutputPaths& paths, const std::string& name)
{
    if (paths.framesDir.empty())
        return false;
    const std::filesystem::path folder = Resolved(name).parent_path();
    struct stat status {};
    if (stat(folder.c_str(), &status) == 0)
        return false;
    const std::filesystem::path frames = Resolved(paths.framesDir);
    return std::mismatch(folder.begin(), folder.end(), frames.begin(), frames.end()).first == folder.end();
}

LaterFrames FindLaterFrames(const OutputPaths& paths)
{
    LaterFrames later;
    later.first = UINT64_MAX;
    VisitFrameNames(paths.framesDir, [&](uint64_t index) {
        if (index <= paths.lastFrame)
            return;
        // Files only, or links to them.
        struct stat status {};
        if (stat(FramePath(paths.framesDir, index).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            return;
        ++later.count;
        later.first = std::min(later.first, index);
        later.last = std::max(later.last, index);
    });
    if (later.count == 0)
        later.first = 0;
    return later;
}
