// The one writer of files: whole or not at all, in place for what is not a regular file,
// through symbolic links, never over a file the user may not write or with another owner,
// and never a temporary left behind.

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/file_writer.h"
#include "platform/temporary_files.h"
#include "ordinary_user.h"
#include "small_tmpfs.h"

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void Put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

struct stat Status(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status;
}

// A picture's worth of bytes that are not all alike.
QByteArray Payload(int size, char seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 7);
    return bytes;
}

// The writer takes the file system's bytes of a name; the tests name files as Qt does.
std::string Write(const QString& path, const QByteArray& bytes)
{
    return WriteWholeFile(QFile::encodeName(path).toStdString(), bytes);
}

std::string Add(FileBatch& batch, const QString& path, const QByteArray& bytes)
{
    return batch.Add(QFile::encodeName(path).toStdString(), bytes);
}

std::string Send(int descriptor, const QByteArray& bytes)
{
    return WriteToDescriptor(descriptor, bytes);
}

class FileWriterTest : public testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Everything in the folder, hidden files too: a temporary left behind shows here.
    QStringList Entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(FileWriterTest, NewFileGetsTheUmasksPermissions)
{
    const mode_t previous = umask(027);
    const QString path = Path(QStringLiteral("new.png"));
    const std::string problem = Write(path, Payload(5000, 1));
    umask(previous);
    ASSERT_TRUE(problem.empty()) << problem;
    EXPECT_EQ(ReadFile(path), Payload(5000, 1));
    EXPECT_EQ(Status(path).st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("new.png")});
}

TEST_F(FileWriterTest, ReplacesAFileWholeAndKeepsItsPermissions)
{
    const QString path = Path(QStringLiteral("old.png"));
    Put(path, "the old picture");
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0604), 0);
    const ino_t before = Status(path).st_ino;

    const std::string problem = Write(path, Payload(70000, 2));
    ASSERT_TRUE(problem.empty()) << problem;
    EXPECT_EQ(ReadFile(path), Payload(70000, 2));
    EXPECT_EQ(Status(path).st_mode & 07777, 0604u);
    // Renamed over the old one: a reader of the old file never saw half a picture.
    EXPECT_NE(Status(path).st_ino, before);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("old.png")});

    // Empty content is content too.
    EXPECT_TRUE(Write(path, QByteArray()).empty());
    EXPECT_EQ(ReadFile(path), QByteArray());
}

// The access control list of `path` in its short text form ("u::rw-,u:4242:rw-,..."),
// or what went wrong.
std::string AccessList(const QString& path)
{
    const acl_t list = acl_get_file(QFile::encodeName(path).constData(), ACL_TYPE_ACCESS);
    if (list == nullptr)
        return std::string("(no list: ") + std::strerror(errno) + ")";
    char* text = acl_to_any_text(list, nullptr, ',', TEXT_ABBREVIATE);
    const std::string shown = text != nullptr ? text : "(no text)";
    acl_free(text);
    acl_free(list);
    return shown;
}

// A replaced file keeps its access control list (setfacl -m u:someone:rw), by a single
// write and in a batch alike: the other user keeps their access, and the owning group
// gets no more than it had.
TEST_F(FileWriterTest, ReplacedFilesKeepTheirAccessControlLists)
{
    const std::string given = "u::rw-,u:4242:rw-,g::r--,m::rw-,o::---";
    const QString single = Path(QStringLiteral("single.png"));
    const QString batched = Path(QStringLiteral("batched.png"));
    for (const QString& path : {single, batched}) {
        Put(path, "the old picture");
        const acl_t list = acl_from_text(given.c_str());
        ASSERT_NE(list, nullptr);
        const int set = acl_set_file(QFile::encodeName(path).constData(), ACL_TYPE_ACCESS, list);
        acl_free(list);
        if (set != 0 && errno == ENOTSUP)
            GTEST_SKIP() << "the temporary folder's file system keeps no access control lists";
        ASSERT_EQ(set, 0) << std::strerror(errno);
        ASSERT_EQ(AccessList(path), given);
    }

    EXPECT_EQ(Write(single, Payload(5000, 3)), "");
    FileBatch batch;
    EXPECT_EQ(Add(batch, batched, Payload(5000, 4)), "");
    EXPECT_EQ(batch.Commit().reason, "");
    for (const QString& path : {single, batched}) {
        EXPECT_EQ(AccessList(path), given) << path.toStdString();
        EXPECT_EQ(Status(path).st_mode & 07777, 0660u) << path.toStdString();   // the mask shows as the group's
    }
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("batched.png"), QStringLiteral("single.png")}));

    // A file with no more than its permission bits gets no list of its own.
    const QString plain = Path(QStringLiteral("plain.png"));
    Put(plain, "the old picture");
    ASSERT_EQ(chmod(QFile::encodeName(plain).constData(), 0640), 0);
    EXPECT_EQ(Write(plain, Payload(5000, 5)), "");
    EXPECT_EQ(AccessList(plain), "u::rw-,g::r--,o::---");
}

TEST_F(FileWriterTest, SymbolicLinksKeepPointingWhereTheyDid)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pictures")));
    Put(Path(QStringLiteral("pictures/existing.png")), "old");
    const struct {
        QString link;
        QString pointsTo;   // as the link holds it
        QString written;    // the file that gets the bytes
    } cases[] = {
        {"to-existing.png", "pictures/existing.png", "pictures/existing.png"},
        {"to-missing.png", "pictures/missing.png", "pictures/missing.png"},   // made
        {"pictures/up.png", "../top.png", "top.png"},                         // relative to the link's folder
        {"to-link.png", "to-existing.png", "pictures/existing.png"},          // a chain
        {"absolute.png", Path("pictures/absolute.png"), "pictures/absolute.png"},
    };
    char seed = 'a';
    for (const auto& c : cases) {
        const QString link = Path(c.link);
        ASSERT_TRUE(QFile::link(c.pointsTo, link)) << c.link.toStdString();
        const QByteArray bytes = Payload(3000, seed++);
        const std::string problem = Write(link, bytes);
        ASSERT_TRUE(problem.empty()) << c.link.toStdString() << ": " << problem;
        char held[4096] = {};
        ASSERT_GT(readlink(QFile::encodeName(link).constData(), held, sizeof held - 1), 0) << c.link.toStdString();
        EXPECT_EQ(QString::fromLocal8Bit(held), c.pointsTo) << c.link.toStdString();
        EXPECT_EQ(ReadFile(Path(c.written)), bytes) << c.link.toStdString();
    }
    for (const QString& folder : {dir.path(), Path(QStringLiteral("pictures"))}) {
        for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            EXPECT_FALSE(name.startsWith('.')) << "left behind: " << name.toStdString();
    }
}

TEST_F(FileWriterTest, FifosAndDevicesAreWrittenInPlace)
{
    const QString fifo = Path(QStringLiteral("pipe.png"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QByteArray bytes = Payload(300000, 3);   // more than a pipe holds at once
    QByteArray read;
    std::thread reader([&] {
        QFile file(fifo);
        if (file.open(QIODevice::ReadOnly))
            read = file.readAll();
    });
    const std::string problem = Write(fifo, bytes);
    reader.join();
    EXPECT_TRUE(problem.empty()) << problem;
    EXPECT_EQ(read, bytes);
    EXPECT_TRUE(S_ISFIFO(Status(fifo).st_mode));

    EXPECT_TRUE(Write(QStringLiteral("/dev/null"), bytes).empty());
    EXPECT_TRUE(S_ISCHR(Status(QStringLiteral("/dev/null")).st_mode));
}

TEST_F(FileWriterTest, FailuresSayWhyAndLeaveNothing)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), Path(QStringLiteral("to-full"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("loop-b"), Path(QStringLiteral("loop-a"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("loop-a"), Path(QStringLiteral("loop-b"))));
    const QStringList before = Entries();
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {QStringLiteral("/dev/full"), "No space left on device"},   // a failing device, written in place
        {Path(QStringLiteral("to-full")), "No space left on device"},
        {Path(QStringLiteral("no/such/folder/out.png")), "No such file or directory"},
        {Path(QStringLiteral("folder")), "Filename refers to a directory"},
        {Path(QStringLiteral("loop-a")), "Too many levels of symbolic links"},
        {QString(), "No such file or directory"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Write(c.path, Payload(10000, 4)), c.reason) << c.path.toStdString();
    EXPECT_EQ(Entries(), before);
    EXPECT_TRUE(S_ISCHR(Status(QStringLiteral("/dev/full")).st_mode));
}

// A batch's files appear under their names only once committed, flushed; before that they
// wait in hidden temporaries, and those of a batch never committed are removed.
TEST_F(FileWriterTest, BatchesPutTheirFilesInPlaceOnlyWhenCommitted)
{
    const QString old = Path(QStringLiteral("frame-1.png"));
    Put(old, "an earlier run's frame");
    ASSERT_EQ(chmod(QFile::encodeName(old).constData(), 0604), 0);
    const QStringList names{QStringLiteral("frame-0.png"), QStringLiteral("frame-1.png"),
                            QStringLiteral("frame-2.png")};
    {
        FileBatch batch;
        for (int k = 0; k < names.size(); ++k) {
            const std::string problem = Add(batch, Path(names[k]), Payload(20000, static_cast<char>(k)));
            ASSERT_TRUE(problem.empty()) << problem;
        }
        EXPECT_EQ(batch.Waiting(), 3u);
        EXPECT_EQ(Entries().size(), 4);   // the old frame and three temporaries
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("frame-1.png")});
        EXPECT_EQ(ReadFile(old), QByteArray("an earlier run's frame"));

        const FileBatch::Failure failure = batch.Commit();
        EXPECT_TRUE(failure.reason.empty()) << failure.name << ": " << failure.reason;
        EXPECT_EQ(batch.Waiting(), 0u);
        EXPECT_EQ(Entries(), names);
        for (int k = 0; k < names.size(); ++k)
            EXPECT_EQ(ReadFile(Path(names[k])), Payload(20000, static_cast<char>(k))) << names[k].toStdString();
        EXPECT_EQ(Status(old).st_mode & 07777, 0604u);

        // Added but never committed.
        ASSERT_TRUE(Add(batch, Path(QStringLiteral("frame-3.png")), Payload(100, 9)).empty());
        ASSERT_TRUE(Add(batch, old, Payload(100, 9)).empty());
    }
    EXPECT_EQ(Entries(), names);
    EXPECT_EQ(ReadFile(old), Payload(20000, 1));
    EXPECT_EQ(FileBatch().Commit().reason, "");   // nothing to do
}

// A batch's files are flushed side by side by a few threads: a batch of many more files
// than threads puts every file in place whole, each with its own bytes.
TEST_F(FileWriterTest, ALargeBatchPutsEveryFileInPlace)
{
    FileBatch batch;
    constexpr int kFiles = 40;
    QStringList names;
    for (int k = 0; k < kFiles; ++k) {
        names.append(QStringLiteral("frame-%1.png").arg(k, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(Add(batch, Path(names.back()), Payload(3000 + k, static_cast<char>(k))).empty());
    }
    const FileBatch::Failure failure = batch.Commit();
    EXPECT_TRUE(failure.reason.empty()) << failure.name << ": " << failure.reason;
    EXPECT_EQ(Entries(), names);
    for (int k = 0; k < kFiles; ++k)
        EXPECT_EQ(ReadFile(Path(names[k])), Payload(3000 + k, static_cast<char>(k))) << names[k].toStdString();
}

// A process that ends by a stopping signal puts the files a batch has written whole in
// place, with the old file's permissions, and removes what was still being written: an
// old file under its name stays as it was.
TEST_F(FileWriterTest, AProcessEndKeepsTheBatchsWholeFiles)
{
    const QString old = Path(QStringLiteral("frame-1.png"));
    Put(old, "an earlier run's frame");
    ASSERT_EQ(chmod(QFile::encodeName(old).constData(), 0604), 0);
    const QString other = Path(QStringLiteral("other.png"));
    Put(other, "the old file");
    const QStringList names{QStringLiteral("frame-0.png"), QStringLiteral("frame-1.png"),
                            QStringLiteral("frame-2.png")};
    EXPECT_EXIT(
        {
            FileBatch batch;
            for (int k = 0; k < names.size(); ++k) {
                if (!Add(batch, Path(names[k]), Payload(20000, static_cast<char>(k))).empty())
                    _exit(2);
            }
            // A file still being written beside them, as WriteWholeFile makes its temporary.
            const std::string partial = QFile::encodeName(Path(QStringLiteral(".other.png-1.tmp"))).toStdString();
            if (CreateTemporary(AT_FDCWD, partial, O_WRONLY | O_CLOEXEC, 0600) < 0)
                _exit(3);
            SettleTemporariesForEnd();
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(Entries(), names + QStringList{QStringLiteral("other.png")});
    for (int k = 0; k < names.size(); ++k)
        EXPECT_EQ(ReadFile(Path(names[k])), Payload(20000, static_cast<char>(k))) << names[k].toStdString();
    EXPECT_EQ(Status(old).st_mode & 07777, 0604u);
    EXPECT_EQ(ReadFile(other), QByteArray("the old file"));
}

// A file of an order removed rather than put in place (a failed flush or rename, a batch
// dropped) leaves a gap: at a process's end the files marked in that order after it, before
// the removal or since, are removed too, and those of another order still land.
TEST_F(FileWriterTest, AProcessEndPutsNoFileInPlaceAfterAMissingOne)
{
    const QStringList names{QStringLiteral("a-0"), QStringLiteral("b-0"), QStringLiteral("a-1"),
                            QStringLiteral("a-2"), QStringLiteral("a-3")};
    EXPECT_EXIT(
        {
            const KeptOrder a = NewKeptOrder();
            const KeptOrder b = NewKeptOrder();
            const auto temporary = [this](const QString& name) {
                return QFile::encodeName(Path(QStringLiteral(".") + name + QStringLiteral(".tmp"))).toStdString();
            };
            const auto keep = [&](const QString& name, KeptOrder order) {
                const int descriptor = CreateTemporary(AT_FDCWD, temporary(name), O_WRONLY | O_CLOEXEC, 0600);
                if (descriptor < 0 || write(descriptor, "whole", 5) != 5)
                    _exit(2);
                close(descriptor);
                KeepTemporaryAtEnd(AT_FDCWD, temporary(name), QFile::encodeName(Path(name)).toStdString(), order);
            };
            for (int k = 0; k < 4; ++k)
                keep(names[k], names[k].startsWith('a') ? a : b);
            RemoveTemporary(AT_FDCWD, temporary(names[2]));
            keep(names[4], a);
            SettleTemporariesForEnd();
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("a-0"), QStringLiteral("b-0")}));
}

// Failures name their file; nothing of it is left, and the files added before it stay.
TEST_F(FileWriterTest, BatchFailuresSayWhyAndLeaveNothing)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    FileBatch batch;
    ASSERT_TRUE(Add(batch, Path(QStringLiteral("first.png")), Payload(1000, 1)).empty());
    EXPECT_EQ(Add(batch, Path(QStringLiteral("folder")), Payload(1000, 2)), "Filename refers to a directory");
    EXPECT_EQ(Add(batch, Path(QStringLiteral("no/such/out.png")), Payload(1000, 3)), "No such file or directory");
    EXPECT_EQ(Add(batch, QStringLiteral("/dev/full"), Payload(1000, 4)), "No space left on device");
    EXPECT_TRUE(Add(batch, QStringLiteral("/dev/null"), Payload(1000, 5)).empty());   // in place, at once
    EXPECT_EQ(batch.Waiting(), 1u);
    EXPECT_TRUE(batch.Commit().reason.empty());
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("first.png"), QStringLiteral("folder")}));
}

// As cp refuses them: a file the user may not write, also in a folder that would let it be
// replaced, and one whose owner and group the new file could not keep. A file the user may
// write is replaced with its owner, group and mode. A batch of files refuses them alike.
TEST(FileWriter, WriteProtectedFilesAreRefused)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const uid_t user = OrdinaryUser();
    const gid_t group = OrdinaryGroup();
    // The ordinary user's own folders.
    ASSERT_EQ(chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    const struct {
        const char* name;
        mode_t mode;
        bool rootsOwn;     // owned by root (user or group), which only a test started as root can set up
        uid_t owner;
        gid_t group;
        const char* reason;   // empty: replaced
    } cases[] = {
        {"read-only.png", 0444, false, user, group, "Permission denied"},
        {"own.png", 0640, false, user, group, ""},
        {"roots.png", 0644, true, 0, 0, "Permission denied"},
        {"roots-but-writable.png", 0666, true, 0, 0, "Operation not permitted"},
        {"group-roots.png", 0664, true, user, 0, "Operation not permitted"},
    };
    // One file at a time, or each as a batch of its own.
    const std::function<std::string(const std::string&, const QByteArray&)> ways[] = {
        [](const std::string& path, const QByteArray& bytes) { return WriteWholeFile(path, bytes); },
        [](const std::string& path, const QByteArray& bytes) {
            FileBatch batch;
            const std::string problem = batch.Add(path, bytes);
            return problem.empty() ? batch.Commit().reason : problem;
        },
    };
    for (std::size_t way = 0; way < std::size(ways); ++way) {
        SCOPED_TRACE(way == 0 ? "WriteWholeFile" : "FileBatch");
        const QString folder = base.filePath(QStringLiteral("folder-%1").arg(way));
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(chown(QFile::encodeName(folder).constData(), user, group), 0);
        std::vector<std::string> paths;
        for (const auto& c : cases) {
            if (c.rootsOwn && !StartedAsRoot())
                continue;
            const QString path = QDir(folder).filePath(QString::fromLatin1(c.name));
            Put(path, "the old picture");
            const QByteArray name = QFile::encodeName(path);
            ASSERT_EQ(chown(name.constData(), c.owner, c.group), 0) << c.name;
            ASSERT_EQ(chmod(name.constData(), c.mode), 0) << c.name;
            paths.push_back(name.toStdString());
        }

        const QByteArray bytes = Payload(20000, 8);
        const std::vector<std::string> reasons = AsOrdinaryUser([&] {
            std::vector<std::string> made;
            for (const std::string& path : paths)
                made.push_back(ways[way](path, bytes));
            return made;
        });
        ASSERT_EQ(reasons.size(), paths.size()) << (reasons.empty() ? "" : reasons.front());
        std::size_t k = 0;
        QStringList names;
        for (const auto& c : cases) {
            if (c.rootsOwn && !StartedAsRoot())
                continue;
            const QString path = QString::fromStdString(paths[k]);
            EXPECT_EQ(reasons[k++], c.reason) << c.name;
            const bool replaced = *c.reason == '\0';
            EXPECT_TRUE(ReadFile(path) == (replaced ? bytes : QByteArray("the old picture"))) << c.name;
            const struct stat status = Status(path);
            EXPECT_EQ(status.st_uid, c.owner) << c.name;
            EXPECT_EQ(status.st_gid, c.group) << c.name;
            EXPECT_EQ(status.st_mode & 07777, c.mode) << c.name;
            names << QString::fromLatin1(c.name);
        }
        names.sort();
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  names);
    }
    if (!StartedAsRoot())
        std::cout << "[   NOTE   ] files of root's are left out: the test is not started as root\n";
}

// Root replaces any file, and gives the new one the old one's owner and group.
TEST_F(FileWriterTest, RootKeepsTheOwnerOfAReplacedFile)
{
    if (!StartedAsRoot())
        GTEST_SKIP() << "only root can give a file to another user";
    const QString path = Path(QStringLiteral("nobodys.png"));
    Put(path, "the old picture");
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(chown(name.constData(), kNobody, kNogroup), 0);
    ASSERT_EQ(chmod(name.constData(), 0404), 0);
    EXPECT_EQ(Write(path, Payload(3000, 9)), "");
    EXPECT_EQ(ReadFile(path), Payload(3000, 9));
    EXPECT_EQ(Status(path).st_uid, kNobody);
    EXPECT_EQ(Status(path).st_gid, kNogroup);
    EXPECT_EQ(Status(path).st_mode & 07777, 0404u);
}

TEST(FileWriter, FullDiskLeavesTheOldFileAsItWas)
{
    const SmallTmpfs disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const QString old = disk.Path(QStringLiteral("old.png"));
    Put(old, Payload(6000, 5));
    ASSERT_EQ(chmod(QFile::encodeName(old).constData(), 0600), 0);
    ASSERT_TRUE(disk.Fill());

    const QString fresh = disk.Path(QStringLiteral("fresh.png"));
    for (const QString& path : {old, fresh}) {
        EXPECT_EQ(Write(path, Payload(100000, 6)), "No space left on device") << path.toStdString();
        FileBatch batch;
        EXPECT_EQ(Add(batch, path, Payload(100000, 6)), "No space left on device") << path.toStdString();
        EXPECT_EQ(batch.Waiting(), 0u);
    }
    EXPECT_EQ(ReadFile(old), Payload(6000, 5));
    EXPECT_EQ(Status(old).st_mode & 07777, 0600u);
    EXPECT_EQ(disk.Entries(), QStringList{QStringLiteral("old.png")});
}

TEST(FileWriter, DescriptorsGetEveryByteOrAnError)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const QByteArray bytes = Payload(200000, 7);
    QByteArray read;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0)
            read.append(buffer, n);
    });
    const std::string problem = Send(ends[1], bytes);
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_TRUE(problem.empty()) << problem;
    EXPECT_EQ(read, bytes);

    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    EXPECT_EQ(Send(full, bytes), "No space left on device");
    close(full);
    EXPECT_EQ(Send(-1, bytes), "Bad file descriptor");
}
