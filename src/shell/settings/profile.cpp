// SPDX-License-Identifier: GPL-2.0-or-later
// The settings in the user profile: Save settings and the window position.
#include "settings/profile.h"

#include <string.h>

#include "core/globals.h"
#include "core/status.h"
#include "resources/ids.h"
#include "settings/settings.h"

namespace {

const ULONG flRestore = SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE;

BOOL WriteRecord(PCSZ pszApp, PCSZ pszKey, PVOID pRecord, ULONG cbRecord)
{
    return PrfWriteProfileData(HINI_USERPROFILE, pszApp, pszKey, pRecord, cbRecord);
}

} // namespace

ERRORID idProfileUnread = 0;

BOOL QueryRecord(PCSZ pszApp, PCSZ pszKey, PVOID pRecord, ULONG cbRecord)
{
    BYTE abValue[sizeof(ProgramSettings)];
    ULONG cbValue = sizeof abValue;

    if (cbRecord > sizeof abValue)
        return FALSE;
    WinGetLastError(hab);
    if (!PrfQueryProfileData(HINI_USERPROFILE, pszApp, pszKey, abValue, &cbValue)) {
        ERRORID idError = WinGetLastError(hab);
        if (!idProfileUnread && (idError == PMERR_PROFILE_LOCKED || idError == PMERR_PROFILE_UNREADABLE))
            idProfileUnread = idError;
        return FALSE;
    }
    if (cbValue != cbRecord)
        return FALSE;
    memcpy(pRecord, abValue, cbRecord);
    return TRUE;
}

// The entries are written in a fixed order and the first failure ends the
// save: what was written before it stays written. Settings the profile could
// not give at start are the defaults: the user says first whether they go
// over what the profile holds, No unless chosen.
VOID SaveSettings(HWND hwnd)
{
    CHAR szMessage[CCHMESSAGE];
    SWP swp;
    WindowPosition pos;
    OptionSettings options;

    if (idProfileUnread) {
        WinLoadString(hab, NULLHANDLE, IDS_OVERWRITEUNREAD, sizeof szMessage, szMessage);
        if (WinMessageBox(HWND_DESKTOP, hwndFrame, szMessage, szCaption, 0, BOX_QUESTION) != MBID_YES)
            return;
    }
    WinLoadString(hab, NULLHANDLE, IDS_CLASSNAME, sizeof szScratch, szScratch);
    WinLoadString(hab, NULLHANDLE, IDS_NOTSAVED, sizeof szMessage, szMessage);

    WinQueryWindowPos(hwndFrame, &swp);
    pos.x = (SHORT)swp.x;
    pos.y = (SHORT)swp.y;
    pos.cx = (SHORT)swp.cx;
    pos.cy = (SHORT)swp.cy;

    // The format is stored as the radio buttons show it, which the TeX
    // command copies into the field only when it runs.
    options = optionSettings;
    options.format = SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDB_FORMATTEX, BM_QUERYCHECK, MPVOID, MPVOID)) ? 0 : 1;

    if (!WriteRecord(szScratch, PRF_KEY_WINPOS, &pos, sizeof pos)
        || !WriteRecord(szScratch, PRF_KEY_OPTIONS, &options, sizeof options)
        || !WriteRecord(szScratch, PRF_KEY_PROGRAMS, OutputProgramSettings(OUTPUT_DVI), sizeof programSettings)
        || !WriteRecord(szScratch, PRF_KEY_EDITORS, &editorList, sizeof editorList)
        || !WriteRecord(szScratch, PRF_KEY_PDFPROGRAMS, OutputProgramSettings(OUTPUT_PDF), sizeof programSettings)
        || !WriteRecord(szScratch, PRF_KEY_OUTPUT, &outputSettings, sizeof outputSettings)) {
        WinMessageBox(HWND_DESKTOP, hwndFrame, szMessage, szCaption, 0, BOX_WARNING);
        return;
    }
    idProfileUnread = 0;
    WinLoadString(hab, NULLHANDLE, IDS_SAVED, sizeof szMessage, szMessage);
    WinMessageBox(HWND_DESKTOP, hwndFrame, szMessage, szCaption, 0, BOX_INFO);
}

// Without a saved position the frame keeps its template size and goes to the
// bottom right: its right edge 10 pixels left of the screen's, 10 pixels up.
VOID RestoreWindowPosition(HWND hwnd)
{
    WindowPosition pos;
    SWP swp;

    WinLoadString(hab, NULLHANDLE, IDS_CLASSNAME, sizeof szScratch, szScratch);
    if (QueryRecord(szScratch, PRF_KEY_WINPOS, &pos, sizeof pos)) {
        WinSetWindowPos(hwnd, HWND_TOP, pos.x, pos.y, pos.cx, pos.cy, flRestore);
        return;
    }
    LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    WinQueryWindowPos(hwnd, &swp);
    WinSetWindowPos(hwnd, HWND_TOP, (SHORT)(cxScreen - 10 - swp.cx), 10, swp.cx, swp.cy, flRestore);
}
