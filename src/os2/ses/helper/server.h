// SPDX-License-Identifier: GPL-2.0-or-later
// The running helper: takes the shell's session starts and forks a
// supervisor for each, so that a session costs the shell no program start of
// its own.
#pragma once

namespace os2::ses {

int runServer();

} // namespace os2::ses
