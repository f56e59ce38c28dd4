// SPDX-License-Identifier: GPL-2.0-or-later
#include "base/procstat.h"

#include "base/uniquefd.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace os2 {

std::optional<ProcessStat> processStat(pid_t pid)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    UniqueFd file(open(path, O_RDONLY | O_CLOEXEC));
    if (!file)
        return std::nullopt;
    char line[1024];
    ssize_t n = read(file.get(), line, sizeof line - 1);
    if (n <= 0)
        return std::nullopt;
    line[n] = '\0';
    // The command name in parentheses may hold blanks and parentheses: the
    // fields that follow start after its last ')'.
    const char* close = std::strrchr(line, ')');
    char state = 0;
    int parent = 0;
    if (!close || std::sscanf(close + 1, " %c %d", &state, &parent) != 2)
        return std::nullopt;
    return ProcessStat { state, static_cast<pid_t>(parent) };
}

} // namespace os2
