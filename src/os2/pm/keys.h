// SPDX-License-Identifier: GPL-2.0-or-later
// Keys that PM handles before the windows see them: a frame's accelerator
// table, and F1 for help.
#pragma once

#include <os2/pm.h>

#include <QObject>

#include <memory>

namespace os2::pm {

// The application-wide filter that turns accelerator keys into WM_COMMAND
// and F1 into WM_HELP, for every widget inside a PM frame or dialog.
std::unique_ptr<QObject> makeKeyFilter();

} // namespace os2::pm
