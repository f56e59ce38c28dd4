// SPDX-License-Identifier: GPL-2.0-or-later
// The sessions of this process, for the platform's other services.
#pragma once

#include <os2/base.h>

#include <sys/types.h>

namespace os2::ses {

// The id of the running session that the process belongs to (it or one of its
// ancestors is the session's helper), or 0. Callable from any thread.
USHORT sessionOfProcess(pid_t pid);

} // namespace os2::ses
