#include "picture_qt/file_writer.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <QFile>
#include <QRandomGenerator>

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
QString Reason(int error)
{
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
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
int WriteAll(int descriptor, QByteArrayView bytes)
{
    const char* data = bytes.data();
    std::size_t left = static_cast<std::size_t>(bytes.size());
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

int WriteInPlace(const Target& target, QByteArrayView bytes)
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

// Makes a new, empty file beside the target, with the permissions a new file gets from the
// process's umask. Returns its descriptor, or -1 with errno set.
int MakeTemporary(const Target& target, std::string& name)
{
    const std::string stem = Folder(target.path) + "/." + LastName(target.path).substr(0, kMostNameKept) + "-";
    for (int tries = 0; tries < kMostNameTries; ++tries) {
        name = stem + std::to_string(QRandomGenerator::global()->generate()) + ".tmp";
        const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    errno = EEXIST;
    return -1;
}

// The old file's owner where the process may set it (as root), then its permission bits:
// chown clears set-user-ID bits, so chmod comes after it.
int KeepPermissions(int descriptor, const struct stat& old)
{
    if (fchown(descriptor, old.st_uid, old.st_gid) != 0 && errno != EPERM)
        return errno;
    return fchmod(descriptor, old.st_mode & 07777) == 0 ? 0 : errno;
}

// A rename is lasting only once its folder is on the disk too. Some file systems cannot
// flush a folder; the file itself is safe by then, so this is not an error.
void FlushFolder(const std::string& folder)
{
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    fsync(descriptor);
    close(descriptor);
}

// Discards a staged file that will not be put in place.
void Discard(StagedFile& staged)
{
    if (staged.descriptor >= 0)
        close(staged.descriptor);
    staged.descriptor = -1;
    unlink(staged.temporary.c_str());
}

// The data in a temporary beside the target, with the old file's permissions, not yet
// flushed. On failure nothing is left behind. Returns 0 or an errno.
int Stage(const Target& target, QByteArrayView bytes, StagedFile& staged)
{
    staged.target = target.path;
    staged.descriptor = MakeTemporary(target, staged.temporary);
    if (staged.descriptor < 0)
        return errno;
    int error = WriteAll(staged.descriptor, bytes);
    if (error == 0 && target.exists)
        error = KeepPermissions(staged.descriptor, target.status);
    if (error != 0)
        Discard(staged);
    return error;
}

// Flushes the temporary to the disk and only then renames it over its target. On failure
// the temporary is gone. Returns 0 or an errno.
int Install(StagedFile& staged)
{
    int error = fsync(staged.descriptor) == 0 ? 0 : errno;
    const int closed = Close(staged.descriptor);
    staged.descriptor = -1;
    if (error == 0)
        error = closed;
    if (error == 0 && rename(staged.temporary.c_str(), staged.target.c_str()) != 0)
        error = errno;
    if (error != 0)
        unlink(staged.temporary.c_str());
    return error;
}

int Replace(const Target& target, QByteArrayView bytes)
{
    StagedFile staged;
    int error = Stage(target, bytes, staged);
    if (error == 0)
        error = Install(staged);
    if (error == 0)
        FlushFolder(Folder(target.path));
    return error;
}

// Where `path` leads. Returns 0, an errno, or -1 for a folder.
constexpr int kIsFolder = -1;
int Find(const QString& path, Target& target)
{
    if (path.isEmpty())
        return ENOENT;
    const int error = Resolve(QFile::encodeName(path).toStdString(), target);
    if (error == 0 && target.exists && S_ISDIR(target.status.st_mode))
        return kIsFolder;
    return error;
}

// Worded as the window has always put it.
QString Problem(int error)
{
    if (error == kIsFolder)
        return QStringLiteral("Filename refers to a directory");
    return error == 0 ? QString() : Reason(error);
}

} // namespace

QString WriteWholeFile(const QString& path, QByteArrayView bytes)
{
    Target target;
    int error = Find(path, target);
    if (error == 0)
        error = target.way == Target::Way::InPlace ? WriteInPlace(target, bytes) : Replace(target, bytes);
    return Problem(error);
}

QString WriteToDescriptor(int descriptor, QByteArrayView bytes)
{
    int error = WriteAll(descriptor, bytes);
    if (error == 0)
        error = FlushIfFile(descriptor);
    return error == 0 ? QString() : Reason(error);
}

FileBatch::~FileBatch()
{
    for (StagedFile& staged : staged_)
        Discard(staged);
}

QString FileBatch::Add(const QString& path, QByteArrayView bytes)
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
        if (error == 0)
            staged_.push_back(std::move(staged));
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
    std::size_t k = 0;
    for (; k < staged_.size() && failure.reason.isEmpty(); ++k) {
        const int error = Install(staged_[k]);
        if (error != 0)
            failure = {staged_[k].name, Reason(error)};
        else if (const std::string folder = Folder(staged_[k].target);
                 std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (; k < staged_.size(); ++k)
        Discard(staged_[k]);
    staged_.clear();
    for (const std::string& folder : folders)
        FlushFolder(folder);
    return failure;
}
