// SPDX-License-Identifier: GPL-2.0-or-later
#include "ses/protocol.h"

#include <csignal>
#include <sys/wait.h>

namespace os2::ses {

USHORT resultCode(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return static_cast<USHORT>(WEXITSTATUS(waitStatus));
    int signal = WTERMSIG(waitStatus);
    if (signal == SIGHUP || signal == SIGINT || signal == SIGTERM || signal == SIGKILL)
        return 2;
    return static_cast<USHORT>(0x8000 + signal);
}

} // namespace os2::ses
