// SPDX-License-Identifier: GPL-2.0-or-later
// The directory that holds the queues' sockets and the logs of sessions
// without a window: $XDG_RUNTIME_DIR/os2, or without that (unset, or the
// directory gone) $XDG_STATE_HOME/os2 (~/.local/state/os2), which no other
// user can have made first; a directory that is gone is said once on
// standard error. Only its owner may enter it, so nobody else can write to a
// queue or replace a socket.
#pragma once

#include "base/result.h"

#include <string>

namespace os2::que {

// Creates the directory when it is missing (again, after it was removed) and
// narrows its mode to 0700; fails with ERROR_ACCESS_DENIED when it belongs to
// someone else or is no directory.
Result<std::string> runtimeDirectory();

} // namespace os2::que
