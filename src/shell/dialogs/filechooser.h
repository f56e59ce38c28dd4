// SPDX-License-Identifier: GPL-2.0-or-later
// The file chooser: picks the current file, moving the process's current
// drive and directory on the way.
#pragma once

#include <os2/os2.h>

#include "resources/controls.h" // the controls of template 1020

MRESULT EXPENTRY FileChooserDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Shows the current drive and directory in pszPath (80 bytes) and in the
// dialog, and lists the drives and subdirectories; returns 1 and changes
// nothing when the current directory cannot be read.
USHORT FillDirectoryList(HWND hwndDlg, PSZ pszPath);
VOID FillFileList(HWND hwndDlg);
