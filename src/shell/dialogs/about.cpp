// SPDX-License-Identifier: GPL-2.0-or-later
// The product information: the caption and the five texts of the string
// table.
#include "dialogs/about.h"

#include "core/globals.h"
#include "core/status.h"

MRESULT EXPENTRY AboutDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        // The caption read at start-up, not the frame's title, which shows
        // the current file by now.
        WinSetWindowText(hwnd, szCaption);
        for (ULONG id = IDT_ABOUTFIRST; id <= IDT_ABOUTLAST; id++) {
            CHAR szText[CCHTEXT];
            WinLoadString(hab, NULLHANDLE, id, sizeof szText, szText);
            WinSetDlgItemText(hwnd, id, szText);
        }
        AssociateDialogHelp(hwnd, mp2);
        return MRFROMSHORT(FALSE);

    case WM_COMMAND:
        // The OK button is DID_CANCEL, so Esc ends the dialog the same way.
        if (SHORT1FROMMP(mp1) == DID_CANCEL) {
            WinDismissDlg(hwnd, 1);
            return MRFROMSHORT(0);
        }
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
