// SPDX-License-Identifier: GPL-2.0-or-later
// The preview update modes: off, by drag and drop, by restart, with the
// min/max option beside them, all kept in step with their menu items; and
// the hooks that keep a DVIPM previewer up to date around a TeX run.
#include <cstring>

#include "core/files.h"
#include "core/globals.h"
#include "core/status.h"
#include "core/template.h"
#include "preview/preview.h"
#include "resources/ids.h"
#include "settings/settings.h"

USHORT previewerIsDvipm = 0;

namespace {

} // namespace

VOID CheckPreviewerIsDvipm(USHORT usCaller)
{
    CHAR szName[CCHTEXT];
    CHAR szDrive[CCHDRIVE];
    CHAR szDir[CCHDIR];
    CHAR szProgram[CCHFNAME];
    CHAR szProgramExt[CCHEXT];
    CHAR szDvipm[CCHFNAME];
    CHAR szDvipmExt[CCHEXT];

    WinLoadString(hab, NULLHANDLE, IDS_DVIPM, sizeof szName, szName);
    UpperCase(szName);
    // The path stays in upper case: so it is shown and saved from now on.
    UpperCase(programSettings.previewerProgram);
    // Programs on Linux have no extension: a program named DVIPM is one too.
    SplitPath(programSettings.previewerProgram, szDrive, szDir, szProgram, szProgramExt);
    SplitPath(szName, szDrive, szDir, szDvipm, szDvipmExt);
    if (szName[0]
        && (strstr(programSettings.previewerProgram, szName)
            || (!szProgramExt[0] && szDvipm[0] && !strcmp(szProgram, szDvipm)))) {
        previewerIsDvipm = 1;
        if (usCaller == CHECK_AFTER_PROGRAMS) {
            SetMenuItem(IDM_MINMAX, MENU_ENABLE);
            SetMenuItem(IDM_RESTART, MENU_ENABLE);
            SetMenuItem(IDM_DRAGDROP, MENU_ENABLE);
        }
        return;
    }
    SetMenuItem(IDM_MINMAX, MENU_UNCHECK);
    SetMenuItem(IDM_MINMAX, MENU_DISABLE);
    SetMenuItem(IDM_RESTART, MENU_UNCHECK);
    SetMenuItem(IDM_RESTART, MENU_DISABLE);
    SetMenuItem(IDM_DRAGDROP, MENU_UNCHECK);
    SetMenuItem(IDM_DRAGDROP, MENU_DISABLE);
    optionSettings.previewUpdate = 0;
    previewerIsDvipm = 0;
    optionSettings.previewMinMax = 0;
}

MRESULT PreviewOptionCommand(USHORT usCommand)
{
    switch (usCommand) {
    case IDM_DRAGDROP:
        if (optionSettings.previewUpdate == 1) {
            SetMenuItem(IDM_DRAGDROP, MENU_UNCHECK);
            SetMenuItem(IDM_RESTART, MENU_UNCHECK);
            optionSettings.previewUpdate = 0;
        } else {
            SetMenuItem(IDM_DRAGDROP, MENU_CHECK);
            SetMenuItem(IDM_RESTART, MENU_UNCHECK);
            optionSettings.previewUpdate = 1;
        }
        SetMenuItem(IDM_MINMAX, MENU_ENABLE);
        if (optionSettings.previewUpdate == 1) {
            SetMenuItem(IDM_MINMAX, MENU_CHECK);
            optionSettings.previewMinMax = 1;
        } else {
            SetMenuItem(IDM_MINMAX, MENU_UNCHECK);
            optionSettings.previewMinMax = 0;
        }
        break;
    case IDM_RESTART:
        if (optionSettings.previewUpdate == 2) {
            SetMenuItem(IDM_RESTART, MENU_UNCHECK);
            SetMenuItem(IDM_DRAGDROP, MENU_UNCHECK);
            optionSettings.previewUpdate = 0;
        } else {
            if (optionSettings.previewUpdate == 1) {
                SetMenuItem(IDM_DRAGDROP, MENU_UNCHECK);
                SetMenuItem(IDM_RESTART, MENU_CHECK);
            } else {
                SetMenuItem(IDM_RESTART, MENU_CHECK);
                SetMenuItem(IDM_DRAGDROP, MENU_UNCHECK);
            }
            optionSettings.previewUpdate = 2;
        }
        SetMenuItem(IDM_MINMAX, MENU_UNCHECK);
        SetMenuItem(IDM_MINMAX, optionSettings.previewUpdate == 2 ? MENU_DISABLE : MENU_ENABLE);
        optionSettings.previewMinMax = 0;
        break;
    case IDM_MINMAX:
        if (optionSettings.previewMinMax == 1) {
            SetMenuItem(IDM_MINMAX, MENU_UNCHECK);
            optionSettings.previewMinMax = 0;
        } else {
            SetMenuItem(IDM_MINMAX, MENU_CHECK);
            optionSettings.previewMinMax = 1;
        }
        break;
    }
    return 0;
}

VOID MinimizePreviewerForTeX(USHORT idPreviewer)
{
    HWND hwnd;

    if (previewerIsDvipm != 1 || optionSettings.previewMinMax != 1)
        return;
    hwnd = FindSessionWindow(idPreviewer);
    if (hwnd)
        WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), MPVOID);
}

VOID RestorePreviewerAfterTeX(USHORT idPreviewer)
{
    HWND hwnd;

    if (previewerIsDvipm != 1)
        return;
    hwnd = FindSessionWindow(idPreviewer);
    if (hwnd && optionSettings.previewMinMax != 0)
        WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), MPVOID);
}

VOID TriggerPreviewRefresh(BOOL fPreviewerRunning)
{
    if (optionSettings.previewUpdate == 1 && previewerIsDvipm == 1)
        WinPostMsg(MainClient(), WM_REFRESHPREVIEW, MPVOID, MPVOID);
    if (optionSettings.previewUpdate == 2) {
        // The previewer that the TeX start stopped ends first.
        if (fPreviewerRunning)
            WinStartTimer(hab, MainClient(), TID_RESTARTPREVIEWER, 400);
        else
            RestartPreviewer();
    }
}

VOID RestartPreviewer(VOID)
{
    WinAlarm(HWND_DESKTOP, WA_NOTE);
    WinAlarm(HWND_DESKTOP, WA_WARNING);
    WinPostMsg(MainClient(), WM_COMMAND, MPFROM2SHORT(IDB_PREVIEW, 0), MPVOID);
}

VOID ReloadPreview(USHORT idSession, PCSZ pszTexFile)
{
    CHAR szDrive[CCHDRIVE];
    CHAR szDir[CCHDIR];
    CHAR szName[CCHFNAME];
    CHAR szExt[CCHEXT];
    CHAR szOutputFile[CCHTEXT];

    SplitPath(pszTexFile, szDrive, szDir, szName, szExt);
    // A name that does not fit leaves the path empty, which the check below
    // answers with a beep.
    MakePath(szOutputFile, sizeof szOutputFile, szDrive, szDir, szName, OutputExtension());
    if (!CheckFileExists(szOutputFile) || idSession == 0)
        return;
    // A previewer that was given nothing still shows the old pages.
    SetMark(IDT_PREVIEW, ReloadPreviewByDrop(idSession, szOutputFile) ? IDS_RUNNING : IDS_OUTOFDATE);
}
