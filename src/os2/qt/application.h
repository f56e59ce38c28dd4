// SPDX-License-Identifier: GPL-2.0-or-later
// The Qt application underneath PM: made by the first WinInitialize, ended
// by the last WinTerminate when PM made it.
#pragma once

#include <os2/pm.h>

#include <string>

namespace os2::qt {

HAB initialize();
BOOL terminate(HAB hab);

// The program's title: the executable's file name (CP850).
std::string programTitle();

} // namespace os2::qt
