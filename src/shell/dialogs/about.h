// SPDX-License-Identifier: GPL-2.0-or-later
// The product information, the main window's command 205.
#pragma once

#include <os2/os2.h>

#include "resources/controls.h" // the controls of template 1010

// Takes the address of the help instance handle as its creation parameter.
MRESULT EXPENTRY AboutDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
