#include "platform/temporary_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

namespace {

struct Record {
    std::mutex mutex;
    std::set<std::string> names;
};

// Every thread's temporaries, for the one removal a stopping signal makes.
Record gTemporaries;

} // namespace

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
        gTemporaries.names.erase(name);
    return error;
}

void RemoveTemporary(const std::string& name)
{
    const std::lock_guard lock(gTemporaries.mutex);
    unlink(name.c_str());
    gTemporaries.names.erase(name);
}

void RemoveTemporariesForEnd()
{
    // Never unlocked: the process ends holding it.
    gTemporaries.mutex.lock();
    for (const std::string& name : gTemporaries.names)
        unlink(name.c_str());
    gTemporaries.names.clear();
}
