#pragma once
// An ordinary user, for tests of what only root may do: the tests run as root in CI, and
// root may write any file. A test started as root takes the step as "nobody" (user and
// group 65534, no other groups) in a child process; one started as another user takes it
// as itself. A program it runs is a copy it can reach (ReachableCopy).

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

inline bool StartedAsRoot()
{
    return geteuid() == 0;
}

// For a child process, between fork and exec: gives up root for nobody.
inline bool BecomeNobody()
{
    return setgroups(0, nullptr) == 0 && setgid(kNogroup) == 0 && setuid(kNobody) == 0;
}

// The user and group an ordinary user's new files get.
inline uid_t OrdinaryUser()
{
    return StartedAsRoot() ? kNobody : geteuid();
}

inline gid_t OrdinaryGroup()
{
    return StartedAsRoot() ? kNogroup : getegid();
}

// The texts `step` returns, taken as an ordinary user. Needs a process of one thread.
inline std::vector<std::string> AsOrdinaryUser(const std::function<std::vector<std::string>()>& step)
{
    if (!StartedAsRoot())
        return step();
    int ends[2];
    if (pipe(ends) != 0)
        return {"(no pipe)"};
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        std::string all;
        if (!BecomeNobody()) {
            all = std::string("(cannot become nobody)") + '\0';
        } else {
            for (const std::string& text : step())
                all += text + '\0';
        }
        for (std::size_t at = 0; at < all.size();) {
            const ssize_t written = write(ends[1], all.data() + at, all.size() - at);
            if (written <= 0)
                break;
            at += static_cast<std::size_t>(written);
        }
        _exit(0);
    }
    close(ends[1]);
    std::string all;
    char buffer[4096];
    ssize_t got;
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0)
        all.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    std::vector<std::string> texts;
    for (std::size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
        texts.push_back(all.substr(start, end - start));
    return texts;
}

// A copy of a program, for an ordinary user to run: the build may lie where only root can
// reach it (root's home is drwx------ on Debian). The copy is in a folder of its own under
// /tmp, open to all, which goes with it. The programs link the project's libraries
// statically, so the file alone runs.
class ReachableCopy {
public:
    explicit ReachableCopy(const std::filesystem::path& program)
    {
        std::string pattern = "/tmp/wormdance-program-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        folder_ = pattern;
        std::error_code error;
        const std::filesystem::path copy = folder_ / program.filename();
        if (chmod(folder_.c_str(), 0755) == 0 && std::filesystem::copy_file(program, copy, error) &&
            chmod(copy.c_str(), 0755) == 0)
            path_ = copy;
    }
    ~ReachableCopy()
    {
        std::error_code error;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, error);
    }
    ReachableCopy(const ReachableCopy&) = delete;
    ReachableCopy& operator=(const ReachableCopy&) = delete;

    // The copy, or an empty path where it could not be made.
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};
