#include "platform/temporary_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace {

// A temporary as the calls name it: its folder's descriptor and its name there.
using Named = std::pair<int, std::string>;

struct Kept {
    Named name;
    std::string target;   // in the same folder
    KeptOrder order;
};

struct Record {
    std::mutex mutex;
    std::set<Named> names;
    // Those written whole, in the order they were marked.
    std::vector<Kept> whole;
    // For each order made, whether one of its files was removed. Made with the order, so
    // that a removal, which a destructor may make, needs no memory.
    std::vector<bool> gapped;

    void Forget(const Named& name)
    {
        names.erase(name);
        std::erase_if(whole, [&name](const Kept& kept) { return kept.name == name; });
    }

    // A file that will not land: none of its order after it may either.
    void Drop(const Named& name)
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

// Every thread's temporaries, for the one removal a stopping signal makes.
Record gTemporaries;

} // namespace

KeptOrder NewKeptOrder()
{
    const std::lock_guard lock(gTemporaries.mutex);
    gTemporaries.gapped.push_back(false);
    return gTemporaries.gapped.size() - 1;
}

int CreateTemporary(int folder, const std::string& name, int flags, mode_t mode)
{
    const std::lock_guard lock(gTemporaries.mutex);
    const int descriptor = openat(folder, name.c_str(), flags | O_CREAT | O_EXCL, mode);
    if (descriptor < 0)
        return -1;
    try {
        gTemporaries.names.insert({folder, name});
    } catch (...) {
        close(descriptor);
        unlinkat(folder, name.c_str(), 0);
        errno = ENOMEM;
        return -1;
    }
    return descriptor;
}

int RenameTemporary(int folder, const std::string& name, const std::string& target)
{
    const std::lock_guard lock(gTemporaries.mutex);
    const int error = renameat(folder, name.c_str(), folder, target.c_str()) == 0 ? 0 : errno;
    if (error == 0)
        gTemporaries.Forget({folder, name});
    return error;
}

void RemoveTemporary(int folder, const std::string& name)
{
    const std::lock_guard lock(gTemporaries.mutex);
    unlinkat(folder, name.c_str(), 0);
    gTemporaries.Drop({folder, name});
}

void KeepTemporaryAtEnd(int folder, const std::string& name, const std::string& target, KeptOrder order)
{
    const std::lock_guard lock(gTemporaries.mutex);
    if (gTemporaries.names.count({folder, name}) != 0 && !gTemporaries.gapped[order])
        gTemporaries.whole.push_back({{folder, name}, target, order});
}

void SettleTemporariesForEnd()
{
    // Never unlocked: the process ends holding it.
    gTemporaries.mutex.lock();
    std::vector<int> folders;
    for (const Kept& kept : gTemporaries.whole) {
        const auto& [folder, name] = kept.name;
        const int descriptor = openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC);
        const bool flushed = descriptor >= 0 && fsync(descriptor) == 0;
        if (descriptor >= 0)
            close(descriptor);
        // One that cannot be put in place is removed with the rest, and so is every one
        // after it: the files put in place stay the first ones, in order.
        if (!flushed || renameat(folder, name.c_str(), folder, kept.target.c_str()) != 0)
            break;
        gTemporaries.names.erase(kept.name);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const auto& [folder, name] : gTemporaries.names)
        unlinkat(folder, name.c_str(), 0);
    gTemporaries.names.clear();
    for (const int folder : folders) {
        // The folder's own descriptor may be one that cannot be flushed (O_PATH).
        const int descriptor = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor >= 0) {
            fsync(descriptor);
            close(descriptor);
        }
    }
}
