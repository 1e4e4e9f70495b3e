#pragma once
// A full disk for a test: a small tmpfs of its own, mounted for the test's lifetime and
// filled to its last block on demand. Mounting needs root (CAP_SYS_ADMIN), as in CI;
// elsewhere Mounted() is false and the test skips.

#include <sys/mount.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <QDir>
#include <QString>
#include <QStringList>

class SmallTmpfs {
public:
    SmallTmpfs()
    {
        char folder[] = "/tmp/wd-tmpfs-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        folder_ = folder;
        mounted_ = mount("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") == 0;
    }
    ~SmallTmpfs()
    {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
        if (!folder_.empty())
            rmdir(folder_.c_str());
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    QString Path(const QString& name) const { return QDir(QString::fromStdString(folder_)).filePath(name); }

    // Takes every block that is left; returns false if the disk did not fill.
    bool Fill() const
    {
        const int descriptor = open((folder_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (descriptor < 0)
            return false;
        static const char block[4096] = {};
        while (write(descriptor, block, sizeof block) >= 0) {
        }
        const int error = errno;
        close(descriptor);
        return error == ENOSPC;
    }

    // What the folder holds besides the filler.
    QStringList Entries() const
    {
        QStringList entries = QDir(QString::fromStdString(folder_))
                                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        entries.removeAll(QStringLiteral("filler"));
        return entries;
    }

private:
    std::string folder_;
    bool mounted_ = false;
};
