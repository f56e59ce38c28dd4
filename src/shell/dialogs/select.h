// SPDX-License-Identifier: GPL-2.0-or-later
// File selection, the main window's command 208.
#pragma once

#include <os2/os2.h>

// Shows the current file: the frame title and the prescanner buttons, which
// only a file of their own extension can use. mp2 is the command's; with the
// refresh marker (ID_REFRESH) the current file is shown as it is; without it
// the file chooser runs first. TRUE when the current file has changed.
BOOL SelectFile(HWND hwndClient, MPARAM mp2);
