// SPDX-License-Identifier: GPL-2.0-or-later
// What /proc/PID/stat says of a process that the platform needs.
#pragma once

#include <optional>
#include <sys/types.h>

namespace os2 {

struct ProcessStat {
    char state; // 'R', 'S', 'Z', ...
    pid_t parent;
};

// Nothing when the process is gone.
std::optional<ProcessStat> processStat(pid_t pid);

} // namespace os2
