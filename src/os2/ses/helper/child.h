// SPDX-License-Identifier: GPL-2.0-or-later
// Starting one child program from the helper, which has a single thread and
// may therefore fork freely.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace os2::ses {

struct ChildSetup {
    bool ownGroup = false; // a process group of its own, led by the child
    int output = -1; // the child's standard output and error, when not -1
    int inherited = -1; // a descriptor the child keeps across exec, when not -1
};

// Runs the command (looked up in PATH when it has no "/") with default
// signal handling. Returns the child's pid, or -1 with the errno of the
// failed exec in `error`; a child that could not exec has been reaped.
pid_t startChild(const std::vector<std::string>& command, const ChildSetup& setup, int& error);

} // namespace os2::ses
