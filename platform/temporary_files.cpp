#include "platform/temporary_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

namespace {

struct Kept {
    std::string name;
    std::string target;
    KeptOrder order;
};

struct Record {
    std::mutex mutex;
    std::set<std::string> names;
    // Those written whole, in the order they were marked.
    std::vector<Kept> whole;
    // For each order made, whether one of its files was removed. Made with the order, so
    // that a removal, which a destructor may make, needs no memory.
    std::vector<bool> gapped;

    void Forget(const std::string& name)
    {
        names.erase(name);
        std::erase_if(whole, [&name](const Kept& kept) { return kept.name == name; });
    }

    // A file that will not land: none of its order after it may either.
    void Drop(const std::string& name)
    {
        const auto dropped = std::find_if(whole.begin(), whole.end(), [&name](const Kept& kept) { return kept.name == name; });
        if (dropped != whole.end()) {
            const KeptOrder order = dropped->order;
            gapped[order] = true;
            whole.erase(std::remove_if(dropped, whole.end(), [order](const Kept& kept) { return kept.order == order; }),
                        whole.end());
        }
        names.erase(name);
    }
};

// The folder a file's name lies in, for flushing the folder after a rename.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Every thread's temporaries, for the one removal a stopping signal makes.
Record gTemporaries;

} // namespace

KeptOrder NewKeptOrder()
{
    const std::lock_guard lock(gTemporaries.mutex);
    gTemporaries.gapped.push_back(false);
    return gTemporaries.gapped.size() - 1;
}

int CreateTemporary(const std::string& name, int flags, mode_t mode)
{
    const std::lock_guard lock(gTemporaries.mutex);
    const int descriptor = open(name.c_str(), flags | O_CREAT | O_EXCL, mode);
    if (descriptor < 0)
        return -1;
    try {
        gTemporaries.names.insert(name);
    } catch (...) {
        close(descriptor);
        unlink(name.c_str());
        errno = ENOMEM;
        return -1;
    }
    return descriptor;
}

int RenameTemporary(const std::string& name, const std::string& target)
{
    const std::lock_guard lock(gTemporaries.mutex);
    const int error = std::rename(name.c_str(), target.c_str()) == 0 ? 0 : errno;
    if (error == 0)
        gTemporaries.Forget(name);
    return error;
}

void RemoveTemporary(const std::string& name)
{
    const std::lock_guard lock(gTemporaries.mutex);
    unlink(name.c_str());
    gTemporaries.Drop(name);
}

void KeepTemporaryAtEnd(const std::string& name, const std::string& target, KeptOrder order)
{
    const std::lock_guard lock(gTemporaries.mutex);
    if (gTemporaries.names.count(name) != 0 && !gTemporaries.gapped[order])
        gTemporaries.whole.push_back({name, target, order});
}

void SettleTemporariesForEnd()
{
    // Never unlocked: the process ends holding it.
    gTemporaries.mutex.lock();
    std::vector<std::string> folders;
    for (const Kept& kept : gTemporaries.whole) {
        const int descriptor = open(kept.name.c_str(), O_RDONLY | O_CLOEXEC);
        const bool flushed = descriptor >= 0 && fsync(descriptor) == 0;
        if (descriptor >= 0)
            close(descriptor);
        // One that cannot be put in place is removed with the rest, and so is every one
        // after it: the files put in place stay the first ones, in order.
        if (!flushed || std::rename(kept.name.c_str(), kept.target.c_str()) != 0)
            break;
        gTemporaries.names.erase(kept.name);
        const std::string folder = FolderOf(kept.target);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const std::string& name : gTemporaries.names)
        unlink(name.c_str());
    gTemporaries.names.clear();
    for (const std::string& folder : folders) {
        const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor >= 0) {
            fsync(descriptor);
            close(descriptor);
        }
    }
}
