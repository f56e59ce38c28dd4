// SPDX-License-Identifier: GPL-2.0-or-later
// What the session manager takes from the switch list.
#pragma once

#include "x11/desktop.h"

#include <os2/base.h>

namespace os2::shl {

// The first top-level window on the desktop that a process of the session
// made; 0 while there is none.
x11::WindowId windowOfSession(USHORT session);

// The shell's own first task-list frame on the X display, known without
// asking the desktop; 0 when there is none. On the PM thread.
x11::WindowId ownFrame();

// Tells the user, the first time only, that other programs' windows are out
// of reach on this desktop. On the PM thread.
void sayOtherWindowsUnreachable();

} // namespace os2::shl
