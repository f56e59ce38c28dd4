// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/threads.h"

#include "support/wait.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace support {
namespace {

// The thread's state letter and, while it is in a system call, its number;
// -1 when it runs or is gone.
struct Seen {
    char state = '?';
    long syscall = -1;
};

Seen look(pid_t tid)
{
    std::string task = "/proc/self/task/" + std::to_string(tid);
    Seen seen;
    std::ifstream stat(task + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may hold blanks; the state follows it.
    if (size_t close = line.rfind(')'); close != std::string::npos && close + 2 < line.size())
        seen.state = line[close + 2];
    std::ifstream call(task + "/syscall");
    if (!(call >> seen.syscall))
        seen.syscall = -1;
    return seen;
}

} // namespace

bool waitUntilBlockedIn(pid_t tid, long syscall)
{
    return waitUntil([&] {
        Seen seen = look(tid);
        return seen.state == 'S' && seen.syscall == syscall;
    });
}

bool waitUntilBlocked(pid_t tid)
{
    return waitUntil([&] {
        Seen seen = look(tid);
        return seen.state == 'S' && seen.syscall >= 0;
    });
}

std::vector<pid_t> threadsBlockedIn(long syscall)
{
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        pid_t tid = std::stoi(entry.path().filename().string());
        Seen seen = look(tid);
        if (seen.state == 'S' && seen.syscall == syscall)
            found.push_back(tid);
    }
    return found;
}

bool waitUntilEnded(pid_t tid)
{
    std::string task = "/proc/self/task/" + std::to_string(tid);
    return waitUntil([&] { return !std::filesystem::exists(task); });
}

} // namespace support
