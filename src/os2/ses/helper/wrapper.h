// SPDX-License-Identifier: GPL-2.0-or-later
// The helper's part inside a terminal window: the terminal's exit status says
// nothing about the program's, so this runs the program, waits for it and
// reports on a pipe from the supervisor.
#pragma once

#include <string>
#include <vector>

namespace os2::ses {

int runWrapper(int reportFd, const std::vector<std::string>& command);

} // namespace os2::ses
