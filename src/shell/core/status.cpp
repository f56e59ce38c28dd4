// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/status.h"

#include "core/globals.h"
#include "resources/ids.h"

#include <stdio.h>

// Shows the shell's state through marks, message boxes, menu attributes and dialog help. Marks and
// the missing-drive message load string-table text into local buffers, while the error report
// formats into the shared szScratch. Marks, boxes and menu changes need hwndFrame set first.
VOID SetMark(USHORT idStatus, ULONG idMark)
{
    CHAR szMark[CCHTEXT];
    WinLoadString(hab, NULLHANDLE, idMark, sizeof szMark, szMark);
    WinSetDlgItemText(MainClient(), idStatus, szMark);
}

ULONG ReportOs2Error(ULONG code, ULONG line, PCSZ pszFile)
{
    // Only the low 16 bits decide: 0x00010000 shows nothing and comes back unchanged.
    if (LOUSHORT(code) == 0)
        return code;
    // A module name too long for the scratch text is cut, never written past it.
    snprintf(szScratch, sizeof szScratch, "OS2-Error: %u  ( Line: %u, File %s )", (unsigned)LOUSHORT(code),
        (unsigned)line, pszFile);
    return WinMessageBox(HWND_DESKTOP, hwndFrame, szScratch, szCaption, 0, BOX_ERROR);
}

BOOL CheckDrive(PCSZ pszName)
{
    CHAR szNoDrive[CCHTEXT];
    CHAR szMessage[CCHMESSAGE];

    if (pszName[0] == '\0') {
        WinAlarm(HWND_DESKTOP, WA_ERROR);
        return FALSE;
    }
    // The empty name has returned above, so index 1 is at worst the terminator.
    if (pszName[1] == ':')
        return TRUE;
    WinLoadString(hab, NULLHANDLE, IDS_NODRIVE, sizeof szNoDrive, szNoDrive);
    snprintf(szMessage, sizeof szMessage, "         %s%s", pszName, szNoDrive);
    WinMessageBox(HWND_DESKTOP, hwndFrame, szMessage, szCaption, 0, BOX_ERROR);
    return FALSE;
}

VOID SetMenuItem(USHORT idItem, MenuAction action)
{
    BOOL fCheck = action == MENU_CHECK || action == MENU_UNCHECK;
    USHORT usMask = fCheck ? MIA_CHECKED : MIA_DISABLED;
    // The value is the whole mask or 0: MENU_DISABLE sends MIA_DISABLED as both, MENU_ENABLE sends
    // it with 0, clearing the bit.
    USHORT usValue = action == MENU_CHECK || action == MENU_DISABLE ? usMask : 0;
    WinSendMsg(WinWindowFromID(hwndFrame, FID_MENU), MM_SETITEMATTR, MPFROM2SHORT(idItem, TRUE),
        MPFROM2SHORT(usMask, usValue));
}

VOID AssociateDialogHelp(HWND hwndDialog, MPARAM mpCreateParams)
{
    PHWND phwndHelp = (PHWND)PVOIDFROMMP(mpCreateParams);
    if (phwndHelp != nullptr)
        WinAssociateHelpInstance(*phwndHelp, hwndDialog);
}
