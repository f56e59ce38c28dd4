// SPDX-License-Identifier: GPL-2.0-or-later
// Starting a session through the helper os2-session, which runs the program
// and outlives the shell if need be.
#pragma once

#include "base/result.h"
#include "base/uniquefd.h"

#include <os2/base.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace os2::ses {

struct HelperRequest {
    USHORT id = 0;
    int queueFd = -1; // writes into the termination queue; -1: no element
    std::string logPath; // where a program without a window writes; empty: inherited output
    std::vector<std::string> terminal; // the terminal command; empty: no terminal window
    std::string title; // of the terminal window
    std::vector<std::string> command; // the program and its arguments
    std::vector<std::string> environment; // NAME=value, in place of the shell's own settings of NAME
};

struct HelperStarted {
    pid_t helper = 0;
    pid_t program = 0;
    UniqueFd control;
};

// Hands the start to the running helper (started first when there is none,
// or when it has gone) and waits for the answer: the program runs, or it
// could not be started (then nothing runs any more).
Result<HelperStarted> startHelper(const HelperRequest& request);

// The OS/2 error for the errno of a failed start.
APIRET startError(int error);

} // namespace os2::ses
