#include "platform/file_writer.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/acl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/temporary_files.h"

namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int kMostLinks = 40;
// Leaves room in a 255-byte name for the temporary's dot and suffix.
constexpr std::size_t kMostNameKept = 200;
// Random names for the temporary: a clash is rare, a hundred in a row means something else
// is wrong.
constexpr int kMostNameTries = 100;
// One write call moves at most this much; larger writes are split by the kernel anyway.
constexpr std::size_t kMostPerWrite = std::size_t(1) << 30;

// errno's text; strerror itself is not safe on several threads.
std::string Reason(int error)
{
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

std::string Folder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Returns 0 or the errno of the write that failed.
int WriteAll(int descriptor, std::span<const char> bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = write(descriptor, data, left < kMostPerWrite ? left : kMostPerWrite);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return 0;
}

// A regular file's data reaches the disk, where a full disk may still show; FIFOs and
// devices have nothing to flush. Returns 0 or an errno.
int FlushIfFile(int descriptor)
{
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    return fsync(descriptor) == 0 ? 0 : errno;
}

// Returns 0 or the errno of close, which some file systems use to report a failed write.
// Not retried on EINTR: on Linux the descriptor is gone either way.
int Close(int descriptor)
{
    return close(descriptor) == 0 ? 0 : errno;
}

struct Target {
    enum class Way { Replace, InPlace };
    std::string path;           // the file itself, after any symbolic links
    Way way = Way::Replace;
    bool exists = false;
    struct stat status {};      // of an existing file
};

// The links in /proc (those of /dev/stdout and /dev/fd/N among them) name open files, such
// as pipes, rather than paths: they are written through, not followed by name.
bool IsProcessLink(const std::string& link)
{
    struct statfs folder {};
    return statfs(Folder(link).c_str(), &folder) == 0 && folder.f_type == PROC_SUPER_MAGIC;
}

// Follows symbolic links one at a time, so that a link to a file not yet made leads to
// that file's name. Returns 0 or an errno.
int Resolve(std::string path, Target& target)
{
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0) {
            if (errno != ENOENT)
                return errno;
            target.path = path;
            target.way = Target::Way::Replace;
            target.exists = false;
            return 0;
        }
        if (S_ISLNK(status.st_mode) && IsProcessLink(path)) {
            target.path = path;
            target.way = Target::Way::InPlace;
            target.exists = true;
            return 0;
        }
        if (!S_ISLNK(status.st_mode)) {
            target.path = path;
            target.way = S_ISREG(status.st_mode) ? Target::Way::Replace : Target::Way::InPlace;
            target.exists = true;
            target.status = status;
            return 0;
        }
        std::string pointed(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), pointed.data(), pointed.size());
        if (length < 0)
            return errno;
        if (static_cast<std::size_t>(length) >= pointed.size())
            return ENAMETOOLONG;   // the link changed while it was read
        pointed.resize(static_cast<std::size_t>(length));
        path = pointed.front() == '/' ? pointed : Folder(path) + "/" + pointed;
    }
    return ELOOP;
}

int WriteInPlace(const Target& target, std::span<const char> bytes)
{
    // Appending: through /dev/stdout that continues the stream where it stands, and for a
    // FIFO or a device it is the same as writing.
    const int descriptor = open(target.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return errno;
    int error = WriteAll(descriptor, bytes);
    if (error == 0)
        error = FlushIfFile(descriptor);
    const int closed = Close(descriptor);
    return error != 0 ? error : closed;
}

// A number for a temporary's name that another writer is unlikely to pick.
std::uint64_t RandomNumber()
{
    std::uint64_t number = 0;
    if (getrandom(&number, sizeof number, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof number))
        return number;
    // Only before the kernel's pool is ready: the clock's nanoseconds, which move on
    // between tries.
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint64_t>(getpid()) << 32 ^ static_cast<std::uint64_t>(now.tv_nsec);
}

// Makes a new, empty file beside the target, in `folder` (a descriptor of the target's
// folder), and records it. For a new target it has the permissions a new file gets from
// the process's umask. One that is to take an old file's place is its owner's alone until
// it gets the old file's owner and bits: an old file others may not read must not have a
// copy they can open in the meantime. Returns its descriptor, or -1 with errno set.
int MakeTemporary(int folder, const Target& target, std::string& name)
{
    std::string stem(1, '.');
    stem += LastName(target.path).substr(0, kMostNameKept);
    stem += '-';
    const mode_t mode = target.exists ? 0600 : 0666;
    for (int tries = 0; tries < kMostNameTries; ++tries) {
        name = stem + std::to_string(RandomNumber()) + ".tmp";
        const int descriptor = CreateTemporary(folder, name, O_WRONLY | O_CLOEXEC | O_NOCTTY, mode);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    errno = EEXIST;
    return -1;
}

// The old file's access control list, where it has more entries than its permission bits
// say (setfacl -m u:someone:rw): the bits alone would drop those users and give the
// owning group what the list's mask allows. A file system without such lists has none to
// keep. Returns 0 or an errno.
int KeepAccessList(int descriptor, const std::string& old)
{
    const acl_t list = acl_get_file(old.c_str(), ACL_TYPE_ACCESS);
    if (list == nullptr)
        return errno == ENOTSUP || errno == ENOSYS ? 0 : errno;
    const int extended = acl_equiv_mode(list, nullptr);
    int error = 0;
    if (extended < 0)
        error = errno;
    else if (extended > 0 && acl_set_fd(descriptor, list) != 0)
        error = errno;
    acl_free(list);
    return error;
}

// The old file's owner and group, then its permission bits and access control list:
// chown clears set-user-ID bits, so chmod comes after it. A new file that cannot have the
// old owner and group is refused rather than put in the old one's place with the
// process's own.
int KeepOwnerAndMode(int descriptor, const Target& old)
{
    struct stat made {};
    if (fstat(descriptor, &made) != 0)
        return errno;
    const bool sameOwner = made.st_uid == old.status.st_uid && made.st_gid == old.status.st_gid;
    if (!sameOwner && fchown(descriptor, old.status.st_uid, old.status.st_gid) != 0)
        return errno;
    if (fchmod(descriptor, old.status.st_mode & 07777) != 0)
        return errno;
    return KeepAccessList(descriptor, old.path);
}

// A rename is lasting only once its folder is on the disk too. Some file systems cannot
// flush a folder; the file itself is safe by then, so this is not an error. `folder` is a
// descriptor of it that need not be readable.
void FlushFolder(int folder)
{
    const int descriptor = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    fsync(descriptor);
    close(descriptor);
}

// Lets go of the target's folder, once its temporary is in place or gone.
void CloseFolder(StagedFile& staged)
{
    if (staged.folder >= 0)
        close(staged.folder);
    staged.folder = -1;
}

// Discards a staged file that will not be put in place: its temporary is removed.
void Discard(StagedFile& staged)
{
    if (staged.descriptor >= 0)
        close(staged.descriptor);
    staged.descriptor = -1;
    if (staged.folder >= 0)
        RemoveTemporary(staged.folder, staged.temporary);
    CloseFolder(staged);
}

// The data in a temporary beside the target, with the old file's owner, group and
// permission bits, not yet flushed. On failure nothing is left behind. Returns 0 or an
// errno.
int Stage(const Target& target, std::span<const char> bytes, StagedFile& staged)
{
    staged.target = target.path;
    // The temporary is made and renamed within its folder, so that a long name (as long
    // as a path may be) does not make a longer one.
    staged.folder = open(Folder(target.path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (staged.folder < 0)
        return errno;
    staged.descriptor = MakeTemporary(staged.folder, target, staged.temporary);
    if (staged.descriptor < 0) {
        const int error = errno;
        CloseFolder(staged);
        return error;
    }
    int error = target.exists ? KeepOwnerAndMode(staged.descriptor, target) : 0;
    if (error == 0)
        error = WriteAll(staged.descriptor, bytes);
    if (error != 0)
        Discard(staged);
    return error;
}

// Renames a temporary flushed to the disk (`flushed`: 0, or the errno of its flush) over
// its target. On failure the temporary is gone. The folder stays open, to be flushed.
// Returns 0 or an errno.
int InstallFlushed(StagedFile& staged, int flushed)
{
    int error = flushed;
    const int closed = Close(staged.descriptor);
    staged.descriptor = -1;
    if (error == 0)
        error = closed;
    if (error == 0)
        error = RenameTemporary(staged.folder, staged.temporary, LastName(staged.target));
    if (error != 0)
        RemoveTemporary(staged.folder, staged.temporary);
    return error;
}

// Flushes the temporary to the disk and only then renames it over its target. On failure
// the temporary is gone. Returns 0 or an errno.
int Install(StagedFile& staged)
{
    return InstallFlushed(staged, fsync(staged.descriptor) == 0 ? 0 : errno);
}

// Flushes the temporaries to the disk side by side, on FileBatch::kFlushThreads threads of their own
// and the calling one: the file system takes flushes that wait together in one commit of
// its journal, where one after the other each took a commit (16 files: 1.4 ms instead of
// 4 ms here, more on a busy disk). The threads end before this returns (a process that
// forks later inherits none of them); where none can start, the calling thread flushes
// them all. Returns each file's errno, 0 for one on the disk.
void FlushTogether(const std::vector<StagedFile>& staged, std::vector<int>& errors)
{
    std::atomic<std::size_t> next{0};
    const auto flush = [&] {
        for (std::size_t k = next.fetch_add(1); k < staged.size(); k = next.fetch_add(1))
            errors[k] = fsync(staged[k].descriptor) == 0 ? 0 : errno;
    };
    std::array<std::thread, FileBatch::kFlushThreads> threads;
    for (std::size_t t = 0; t < threads.size() && t + 1 < staged.size(); ++t) {
        try {
            threads[t] = std::thread(flush);
        } catch (...) {
            break;   // no thread to spare: the ones started and this one do the flushing
        }
    }
    flush();
    for (std::thread& thread : threads) {
        if (thread.joinable())
            thread.join();
    }
}

int Replace(const Target& target, std::span<const char> bytes)
{
    StagedFile staged;
    int error = Stage(target, bytes, staged);
    if (error == 0)
        error = Install(staged);
    if (error == 0)
        FlushFolder(staged.folder);
    CloseFolder(staged);
    return error;
}

// Whether the process may write an existing file, judged as the kernel judges an open for
// writing: by the effective user and groups (root may write any), and a read-only file
// system counts too. Returns 0 or an errno.
int MayWrite(const Target& target)
{
    return faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// Where `path` leads, and whether the process may write it there. Returns 0, an errno, or
// kIsFolder.
constexpr int kIsFolder = -1;
int Find(const std::string& path, Target& target)
{
    if (path.empty())
        return ENOENT;
    int error = Resolve(path, target);
    if (error == 0 && target.exists && S_ISDIR(target.status.st_mode))
        return kIsFolder;
    if (error == 0 && target.exists && target.way == Target::Way::Replace)
        error = MayWrite(target);
    return error;
}

// Worded as the window has always put it.
std::string Problem(int error)
{
    if (error == kIsFolder)
        return "Filename refers to a directory";
    return error == 0 ? std::string() : Reason(error);
}

} // namespace

std::optional<std::string> FollowLinks(const std::string& path)
{
    Target target;
    if (Resolve(path, target) != 0)
        return std::nullopt;
    return target.path;
}

std::string WriteWholeFile(const std::string& path, std::span<const char> bytes)
{
    Target target;
    int error = Find(path, target);
    if (error == 0)
        error = target.way == Target::Way::InPlace ? WriteInPlace(target, bytes) : Replace(target, bytes);
    return Problem(error);
}

std::string WritingProblem(const std::string& path)
{
    Target target;
    int error = Find(path, target);
    // A new file or one to replace is made in its folder; what is written in place is
    // not opened here (a FIFO's open would wait for its reader).
    if (error == 0 && target.way == Target::Way::Replace &&
        faccessat(AT_FDCWD, Folder(target.path).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        error = errno;
    return Problem(error);
}

std::string WriteToDescriptor(int descriptor, std::span<const char> bytes)
{
    int error = WriteAll(descriptor, bytes);
    if (error == 0)
        error = FlushIfFile(descriptor);
    return error == 0 ? std::string() : Reason(error);
}

std::string MakeFolders(const std::string& path)
{
    if (path.empty())
        return Reason(ENOENT);
    // Each folder on the way, from the top: "a", "a/b", "a/b/c".
    for (std::size_t end = path.find_first_not_of('/'); end != std::string::npos;
         end = path.find_first_not_of('/', end)) {
        end = std::min(path.find('/', end), path.size());
        const std::string folder = path.substr(0, end);
        if (mkdir(folder.c_str(), 0777) == 0)
            continue;
        if (errno != EEXIST)
            return Reason(errno);
        struct stat status {};
        if (stat(folder.c_str(), &status) != 0)
            return Reason(errno);
        if (!S_ISDIR(status.st_mode))
            return Reason(ENOTDIR);
    }
    return {};
}

FileBatch::~FileBatch()
{
    for (StagedFile& staged : staged_)
        Discard(staged);
}

std::string FileBatch::Add(const std::string& path, std::span<const char> bytes)
{
    Target target;
    int error = Find(path, target);
    if (error == 0 && target.way == Target::Way::InPlace)
        error = WriteInPlace(target, bytes);
    if (error == 0 && target.way == Target::Way::Replace) {
        // Room first: once the temporary exists, keeping it must not fail.
        if (staged_.size() == staged_.capacity())
            staged_.reserve(2 * staged_.size() + 1);
        StagedFile staged;
        staged.name = path;
        error = Stage(target, bytes, staged);
        if (error == 0) {
            // Whole now: a stopping signal puts it in place rather than losing it.
            try {
                KeepTemporaryAtEnd(staged.folder, staged.temporary, LastName(staged.target), order_);
            } catch (const std::bad_alloc&) {
                Discard(staged);
                throw;
            }
            staged_.push_back(std::move(staged));
        }
    }
    return Problem(error);
}

FileBatch::Failure FileBatch::Commit()
{
    // Every file's writing starts before the first is waited for, so that one flush of the
    // file system's journal can take them all.
    for (const StagedFile& staged : staged_)
        sync_file_range(staged.descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
    Failure failure;
    std::vector<std::string> folders;
    std::vector<int> flushed(staged_.size(), 0);
    FlushTogether(staged_, flushed);
    std::size_t k = 0;
    for (; k < staged_.size() && failure.reason.empty(); ++k) {
        const int error = InstallFlushed(staged_[k], flushed[k]);
        if (error != 0)
            failure = {staged_[k].name, Reason(error)};
    }
    for (std::size_t discarded = k; discarded < staged_.size(); ++discarded)
        Discard(staged_[discarded]);
    // Each folder once, by the descriptor of its first file put in place.
    for (std::size_t installed = 0; installed < k; ++installed) {
        if (const std::string folder = Folder(staged_[installed].target);
            std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
            FlushFolder(staged_[installed].folder);
        }
        CloseFolder(staged_[installed]);
    }
    staged_.clear();
    return failure;
}

StreamedFile::~StreamedFile()
{
    Discard(staged_);
}

std::string StreamedFile::Open(const std::string& path)
{
    Target target;
    int error = Find(path, target);
    if (error == 0 && target.way == Target::Way::InPlace) {
        inPlace_ = true;
        staged_.descriptor = open(target.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
        if (staged_.descriptor < 0)
            error = errno;
    } else if (error == 0) {
        staged_.name = path;
        error = Stage(target, {}, staged_);
    }
    return Problem(error);
}

std::string StreamedFile::Write(std::span<const char> bytes)
{
    const int error = staged_.descriptor < 0 ? EBADF : WriteAll(staged_.descriptor, bytes);
    return error == 0 ? std::string() : Reason(error);
}

long long StreamedFile::Seek(long long offset, int whence)
{
    if (inPlace_ || staged_.descriptor < 0)
        return -1;
    return lseek(staged_.descriptor, static_cast<off_t>(offset), whence);
}

long long StreamedFile::Size() const
{
    struct stat status {};
    if (inPlace_ || staged_.descriptor < 0 || fstat(staged_.descriptor, &status) != 0)
        return -1;
    return status.st_size;
}

std::string StreamedFile::Finish()
{
    int error = 0;
    if (staged_.descriptor < 0) {
        error = EBADF;
    } else if (inPlace_) {
        error = FlushIfFile(staged_.descriptor);
        const int closed = Close(staged_.descriptor);
        staged_.descriptor = -1;
        if (error == 0)
            error = closed;
    } else {
        error = Install(staged_);
        if (error == 0)
            FlushFolder(staged_.folder);
        CloseFolder(staged_);
    }
    return error == 0 ? std::string() : Reason(error);
}
