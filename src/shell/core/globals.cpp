// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/globals.h"

// Defines the shell's shared handles and text buffers, all zero until other code fills them.
HAB hab;
HWND hwndFrame;
HWND hwndHelp;
CHAR szCaption[CCHTEXT];
CHAR szScratch[CCHTEXT];
CHAR szCurrentFile[CCHTEXT];
PCSZ pszRefusedStartupFile;
ULONG idRefusalReason;

HWND MainClient(VOID)
{
    return WinWindowFromID(hwndFrame, FID_CLIENT);
}
