// SPDX-License-Identifier: GPL-2.0-or-later
// The helper proper: runs one session's program, stops it when the shell
// asks, and writes the termination element when it has ended.
#pragma once

#include <os2/base.h>

#include <string>
#include <vector>

namespace os2::ses {

struct SupervisorOptions {
    USHORT id = 0;
    bool queue = false; // the termination queue's writer is descriptor kQueueFd
    std::string log; // output of a program without a window; empty: inherited
    std::vector<std::string> terminal; // empty: no terminal window
    std::string title;
    std::vector<std::string> command;
};

// Runs the session, with the shell's end of the pair as kControlFd (and the
// queue's writer as kQueueFd), in a session of its own.
int runSupervisor(const SupervisorOptions& options);

} // namespace os2::ses
