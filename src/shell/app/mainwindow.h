// SPDX-License-Identifier: GPL-2.0-or-later
// The main window: the client's window procedure and the start-up that
// creates it.
#pragma once

#include <os2/os2.h>

MRESULT EXPENTRY MainClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL InitMainWindow(VOID);
