// SPDX-License-Identifier: GPL-2.0-or-later
#include "ses/logs.h"

#include "base/uniquefd.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace os2::ses {

namespace {

// A session's helper holds a lock on its log while the program runs.
bool inUse(const std::string& path)
{
    // The file is opened only to probe its lock, and closing it on return drops a lock the probe
    // took. With O_NOFOLLOW a symbolic link fails to open, and a file that can't be opened counts
    // as not in use.
    UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for the program
    // to end.
    return file && flock(file.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

} // namespace

void pruneLogs(const std::string& dir, size_t keep)
{
    struct Entry {
        timespec modified;
        std::string path;
    };
    std::vector<Entry> logs;
    DIR* folder = opendir(dir.c_str());
    if (!folder)
        return;
    while (dirent* entry = readdir(folder)) {
        std::string_view name = entry->d_name;
        if (!name.starts_with("session-") || !name.ends_with(".log"))
            continue;
        std::string path = dir + "/" + std::string(name);
        struct stat st;
        // lstat doesn't follow links, so only real files are counted and removed.
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            logs.push_back({ st.st_mtim, std::move(path) });
    }
    closedir(folder);
    if (logs.size() <= keep)
        return;
    auto newer = [](const Entry& a, const Entry& b) {
        if (a.modified.tv_sec != b.modified.tv_sec)
            return a.modified.tv_sec > b.modified.tv_sec;
        if (a.modified.tv_nsec != b.modified.tv_nsec)
            return a.modified.tv_nsec > b.modified.tv_nsec;
        // Equal times fall back to the path, so the order is the same on every run.
        return a.path > b.path;
    };
    std::sort(logs.begin(), logs.end(), newer);
    // With 10 logs and `keep` 7, indexes 7 to 9 are candidates; if one is locked it stays, and 8
    // remain.
    for (size_t i = keep; i < logs.size(); ++i)
        if (!inUse(logs[i].path))
            unlink(logs[i].path.c_str());
}

} // namespace os2::ses
