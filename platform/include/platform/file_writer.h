#pragma once
// The one way the program's files reach the disk: the renderer's picture, its frames and
// animation, and the window's Save. A file is written whole or not at all. Paths are the
// file system's bytes; the reasons returned are the system's own texts (strerror).
//
// - A regular file, or a name not yet taken, is written to a temporary file in the same
//   folder; every write is checked, the data is flushed to the disk, and only then is the
//   temporary renamed over the target. A failed write (full disk, I/O error) leaves an old
//   file byte for byte as it was, and no temporary behind. A replaced file keeps its
//   owner, group, permission bits and access control list.
// - An existing file the process may not write is refused ("Permission denied"), as cp
//   refuses it, even where its folder would let it be replaced; so is one whose owner or
//   group the process could not give the new file.
// - A symbolic link stays as it is: the file it points to is written (made if missing).
// - Anything else that exists (a FIFO, a character device, /dev/stdout) is opened and
//   written in place, never replaced.
// The temporaries are recorded (temporary_files.h), so a stopping signal can remove them
// (or, for a batch's files written whole, put them in place).

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/temporary_files.h"

// Writes `bytes` as the whole content of `path`. Returns why it could not, or an empty
// text. Safe to call from several threads at once.
std::string WriteWholeFile(const std::string& path, std::span<const char> bytes);

// Why WriteWholeFile could not write `path`, as far as can be told before: what it
// refuses, and a folder missing or one the process may not write in. Empty where it can
// tell nothing against it (a full disk shows only as the file is written).
std::string WritingProblem(const std::string& path);

// Where WriteWholeFile writes `path`: its symbolic links followed one at a time (the
// system's limit of 40), so that a link to a file not made yet leads to that file's name;
// a link in /proc (those of /dev/stdout and /dev/fd/N) is where it stops, as it names an
// open file, not a path. None where a link cannot be followed (a loop, a folder that
// cannot be searched). The folders on the way are as written.
std::optional<std::string> FollowLinks(const std::string& path);

// Writes all of `bytes` to an open descriptor, such as standard output. Returns why it
// could not, or an empty text.
std::string WriteToDescriptor(int descriptor, std::span<const char> bytes);

// Makes the folder `path` and any folder above it that is missing, as mkdir -p does.
// Returns why it could not ("Not a directory" where a file holds a name on the way), or
// an empty text.
std::string MakeFolders(const std::string& path);

// A file written, not yet flushed nor in place (file_writer.cpp).
struct StagedFile {
    std::string name;        // as given
    std::string target;      // the file it replaces, after any symbolic links
    std::string temporary;   // beside the target, recorded: its name in `folder`
    int folder = -1;         // the target's folder (O_PATH), while the temporary is there
    int descriptor = -1;
};

// Files written as WriteWholeFile writes them (refused as it refuses them), but flushed to
// the disk together, which costs far less than a flush for each: a run's frames. Add writes
// a file to its temporary at once (anything written in place, such as a FIFO, is done
// there and then); Commit flushes the temporaries, and only once a file's data is on the
// disk is it renamed over its name, then each folder is flushed once. So no file is ever
// half written under its name, and once Commit has returned without a failure every file
// added is on the disk under its name. The temporaries waiting are recorded as every
// other, and marked whole, so a stopping signal puts them in place (flushed first) in the
// order they were added, but none after one that was discarded (by a failed Commit or the
// destructor), in this batch or a later one of the same order: no file lands after a
// missing one. Not for use from several threads at once.
class FileBatch {
public:
    struct Failure {
        std::string name;     // the file that could not be written
        std::string reason;   // why; empty when nothing failed
    };

    // Batches that share an order (a run's frames, batch after batch) are one row for a
    // stopping signal; by default a batch is a row of its own.
    explicit FileBatch(KeptOrder order = NewKeptOrder()) : order_(order) {}
    // Files not committed are discarded: their temporaries are removed.
    ~FileBatch();
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // Returns why `path` could not be written, or an empty text; nothing of it is left
    // behind then.
    std::string Add(const std::string& path, std::span<const char> bytes);
    // Puts the files added since the last Commit in place, in the order they were added.
    // On a failure the files before it are in place, and it and those after it are
    // discarded (an old file under their names stays as it was).
    Failure Commit();
    std::size_t Waiting() const { return staged_.size(); }

    // The threads Commit starts for a while, beside the one calling it, to flush the files
    // side by side.
    static constexpr std::size_t kFlushThreads = 7;

private:
    KeptOrder order_;
    std::vector<StagedFile> staged_;
};

// A file written piece by piece as its encoder makes it (a video, a GIF), never held
// whole: to a temporary beside its target, refused as WriteWholeFile refuses it, flushed
// and renamed over the target by Finish. Until then nothing is under the target's name,
// and a stopping signal removes the temporary. Anything written in place (a FIFO, a
// device) is appended to as it comes, and cannot seek. Not for use from several threads
// at once.
class StreamedFile {
public:
    StreamedFile() = default;
    // A file not finished is discarded: its temporary is removed.
    ~StreamedFile();
    StreamedFile(const StreamedFile&) = delete;
    StreamedFile& operator=(const StreamedFile&) = delete;

    // Returns why `path` cannot be written, or an empty text.
    std::string Open(const std::string& path);
    // Writes at the current position. Returns why it could not, or an empty text.
    std::string Write(std::span<const char> bytes);
    // Whether Seek can move back (a temporary can; a FIFO cannot).
    bool Seekable() const { return !inPlace_; }
    // Moves the position as lseek does (SEEK_SET, SEEK_CUR, SEEK_END); returns it, or -1.
    long long Seek(long long offset, int whence);
    // The file's size so far, or -1 where it cannot be told.
    long long Size() const;
    // Flushes the file to the disk and puts it in place. Returns why it could not (the
    // file is discarded then), or an empty text.
    std::string Finish();

private:
    StagedFile staged_;
    bool inPlace_ = false;
};
