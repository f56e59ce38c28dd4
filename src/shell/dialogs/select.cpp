// SPDX-License-Identifier: GPL-2.0-or-later
#include "dialogs/select.h"

#include <stdio.h>
#include <string.h>

#include "core/globals.h"
#include "core/status.h"
#include "core/template.h"
#include "dialogs/filechooser.h"
#include "resources/ids.h"

// Hands the choice over through the global szCurrentFile, which the title, the buttons and the
// result are all read from once the chooser has closed.
BOOL SelectFile(HWND hwnd, MPARAM mp2)
{
    CHAR szOldFile[CCHTEXT];
    CHAR szTitle[CCHMESSAGE];

    // Must be copied before the chooser runs, since the dialog's own result is ignored.
    strcpy(szOldFile, szCurrentFile);
    if (SHORT1FROMMP(mp2) != ID_REFRESH)
        WinDlgBox(HWND_DESKTOP, hwnd, FileChooserDlgProc, NULLHANDLE, IDD_FILE, &hwndHelp);
    WinLoadString(hab, NULLHANDLE, IDS_TITLE, sizeof szTitle, szTitle);
    size_t cch = strlen(szTitle);
    // A name too long for the space left is cut, not overrun.
    snprintf(szTitle + cch, sizeof szTitle - cch, "%s", szCurrentFile);
    WinSetWindowText(hwndFrame, szTitle);

    WinEnableWindow(WinWindowFromID(hwnd, IDB_MORVIL), HasExtension(szCurrentFile, ".MOR"));
    WinEnableWindow(WinWindowFromID(hwnd, IDB_SABREL), HasExtension(szCurrentFile, ".SAB"));
    // Case counts: A.TEX against a.tex is a change.
    return strcmp(szOldFile, szCurrentFile) != 0;
}
