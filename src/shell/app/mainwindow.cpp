// SPDX-License-Identifier: GPL-2.0-or-later
// The main window: its creation, its deferred completion, the command
// dispatch and the ways the program is ended.
#include "app/mainwindow.h"
#include "core/globals.h"
#include "core/status.h"
#include "dialogs/about.h"
#include "dialogs/editorchooser.h"
#include "dialogs/select.h"
#include "jobs/jobs.h"
#include "preview/preview.h"
#include "resources/ids.h"
#include "settings/dialogs.h"
#include "settings/settings.h"

#define MODULE "varekr" // the module name its error boxes show

namespace {

// Completes the window once the message loop runs: action bar, icon, keys,
// then the settings, and last the window is placed and shown.
MRESULT DeferredInit(HWND hwnd)
{
    WinLoadMenu(hwndFrame, NULLHANDLE, ID_MAINMENU);
    WinSendMsg(hwndFrame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), MPVOID);
    WinSendMsg(hwndFrame, WM_SETICON, MPFROMLONG(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_ICON)), MPVOID);
    WinSetAccelTable(hab, WinLoadAccelTable(hab, NULLHANDLE, ID_ACCELTABLE), hwndFrame);
    LoadSettings(hwnd);

    // The prescanner buttons come back with the Select command that the
    // settings post, by the current file's extension.
    WinEnableWindow(WinWindowFromID(hwnd, IDB_SABREL), FALSE);
    WinEnableWindow(WinWindowFromID(hwnd, IDB_MORVIL), FALSE);
    CheckPreviewerIsDvipm(CHECK_AT_STARTUP);

    RestoreWindowPosition(hwndFrame);
    return 0;
}

// End asks first while any job runs. No semaphore is held while the
// question is open: a job that ends meanwhile is ended already when the
// answer says to quit.
MRESULT EndCommand(HWND hwnd)
{
    CHAR szMessage[CCHMESSAGE];

    if (AnyJobRunning()) {
        WinLoadString(hab, NULLHANDLE, IDS_ACTIVESESSIONS, sizeof szMessage, szMessage);
        WinAlarm(HWND_DESKTOP, WA_NOTE);
        if (WinMessageBox(HWND_DESKTOP, hwndFrame, szMessage, szCaption, 0, BOX_QUESTION) == MBID_YES)
            WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
    } else {
        WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
    }
    return 0;
}

// A job's session has ended: what its start took away comes back at once,
// so that a press right after the end finds it; the mark says "-" 400 ms
// later, unless the job runs again by then.
MRESULT JobEnded(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    USHORT usJob = SHORT1FROMMP(mp1);

    if (usJob == 0) {
        REPORT(SHORT2FROMMP(mp1));
        return 0;
    }
    if (usJob <= CJOBS) {
        Job& job = aJobs[usJob - 1];
        if (job.idStatus)
            WinStartTimer(hab, hwnd, TID_JOBIDLE + usJob - 1, 400);
        if (job.pfnEnded)
            job.pfnEnded(hwnd, SHORT1FROMMP(mp2));
    }
    if (!AnyJobRunning())
        SetMenuItem(IDM_SELECT, MENU_ENABLE);
    return 0;
}

MRESULT MainTimer(HWND hwnd, USHORT idTimer)
{
    WinStopTimer(hab, hwnd, idTimer);
    if (idTimer == TID_RESTARTPREVIEWER) {
        RestartPreviewer();
    } else if (idTimer >= TID_JOBIDLE && idTimer < TID_JOBIDLE + (USHORT)CJOBS) {
        Job& job = aJobs[idTimer - TID_JOBIDLE];
        if (SessionOf(job) == 0)
            SetMark(job.idStatus, IDS_NOTRUNNING);
    }
    return 0;
}

// Every dialog runs modally over the client and gets the help instance.
VOID RunDialog(HWND hwnd, PFNWP pfnDlgProc, ULONG idDialog)
{
    WinDlgBox(HWND_DESKTOP, hwnd, pfnDlgProc, NULLHANDLE, idDialog, &hwndHelp);
}

MRESULT MainCommand(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    USHORT usCommand = SHORT1FROMMP(mp1);

    switch (usCommand) {
    case IDB_EDIT:
    case IDB_TEX:
    case IDB_PREVIEW:
    case IDB_PRINT:
    case IDB_MORVIL:
    case IDB_SABREL:
        return JobCommand(hwnd, usCommand);
    case IDB_FORMATTEX:
    case IDB_FORMATLATEX:
        WinSendDlgItemMsg(hwnd, usCommand, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
        WinSendMsg(hwnd, WM_CONTROL, MPFROM2SHORT(usCommand, BN_CLICKED), MPVOID);
        return 0;
    case IDM_USINGHELP:
        return hwndHelp ? WinSendMsg(hwndHelp, HM_DISPLAY_HELP, MPVOID, MPVOID) : 0;
    case IDB_END:
    case IDM_END:
        return EndCommand(hwnd);
    case IDM_DRAGDROP:
    case IDM_RESTART:
    case IDM_MINMAX:
        return PreviewOptionCommand(SHORT1FROMMP(mp1));
    case IDM_SELECT:
        // Whatever runs now works on a file it was not started for.
        if (SelectFile(hwnd, mp2))
            MarkOutOfDate(TRUE, TRUE, TRUE, TRUE);
        return 0;
    case IDM_ABOUT:
        RunDialog(hwnd, AboutDlgProc, IDD_ABOUT);
        return 0;
    case IDM_EDITOR:
        RunDialog(hwnd, EditorChooserDlgProc, IDD_EDITOR);
        return 0;
    case IDM_ARGUMENTS:
        RunDialog(hwnd, ArgumentsDlgProc, IDD_ARGUMENTS);
        return 0;
    case IDM_PROGRAMS:
        // The previewer path may have changed, also by a failed OK before
        // Cancel.
        RunDialog(hwnd, ProgramsDlgProc, IDD_PROGRAMS);
        CheckPreviewerIsDvipm(CHECK_AFTER_PROGRAMS);
        return 0;
    case IDM_TEXOPTIONS: {
        // The other output may have a previewer of its own.
        SHORT output = outputSettings.output;
        RunDialog(hwnd, TexOptionsDlgProc, IDD_TEXOPTIONS);
        if (outputSettings.output != output)
            CheckPreviewerIsDvipm(CHECK_AFTER_PROGRAMS);
        return 0;
    }
    case IDM_PRINTER:
        RunDialog(hwnd, PrinterDlgProc, IDD_PRINTER);
        return 0;
    case IDM_SAVESETTINGS:
        SaveSettings(hwnd);
        return 0;
    }
    return WinDefWindowProc(hwnd, WM_COMMAND, mp1, mp2);
}

} // namespace

MRESULT EXPENTRY MainClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_CREATE:
        WinPostMsg(hwnd, WM_DEFERREDINIT, MPVOID, MPVOID);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_DEFERREDINIT:
        return DeferredInit(hwnd);
    case WM_COMMAND:
        return MainCommand(hwnd, mp1, mp2);
    case WM_JOBENDED:
        return JobEnded(hwnd, mp1, mp2);
    case WM_REFRESHPREVIEW:
        RefreshPreview();
        return 0;
    case WM_TIMER:
        return MainTimer(hwnd, SHORT1FROMMP(mp1));
    case DM_ENDCONVERSATION:
        // The reload marked the previewer up to date when it dropped.
        if (EndDropConversation(hab, hwnd, mp1, mp2))
            MarkOutOfDate(FALSE, FALSE, TRUE, FALSE);
        return 0;
    case WM_CONTROL:
        return 0;
    case WM_ERASEBACKGROUND:
        return MRFROMLONG(TRUE);
    case WM_CLOSE:
        WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
        return 0;
    case HM_HELPSUBITEM_NOT_FOUND:
        return MRFROMLONG(FALSE);
    case HM_QUERY_KEYS_HELP:
        return MRFROMSHORT(PANEL_KEYSHELP);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

BOOL InitMainWindow(VOID)
{
    static CHAR szHelpLibrary[] = "VAREK.HLP";
    CHAR szClassName[10];
    HELPINIT hini;

    WinLoadString(hab, NULLHANDLE, IDS_CLASSNAME, sizeof szClassName, szClassName);
    if (!WinRegisterClass(hab, szClassName, MainClientProc, CS_SIZEREDRAW, 0))
        return FALSE;
    hwndFrame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, IDD_MAIN, nullptr);
    WinQueryWindowText(hwndFrame, sizeof szCaption, szCaption);

    // Without a help library the program runs on without help.
    hini.cb = 44;
    hini.ulReturnCode = 0;
    hini.pszTutorialName = nullptr;
    hini.phtHelpTable = MAKEULONG(ID_HELPTABLE, 0xFFFF);
    hini.hmodHelpTableModule = NULLHANDLE;
    hini.hmodAccelActionBarModule = NULLHANDLE;
    hini.idAccelTable = 0;
    hini.idActionBar = 0;
    hini.pszHelpWindowTitle = szCaption;
    hini.fShowPanelId = CMIC_HIDE_PANEL_ID;
    hini.pszHelpLibraryName = szHelpLibrary;
    hwndHelp = WinCreateHelpInstance(hab, &hini);
    if (hwndHelp && !WinAssociateHelpInstance(hwndHelp, hwndFrame)) {
        WinDestroyHelpInstance(hwndHelp);
        hwndHelp = NULLHANDLE;
    }
    return TRUE;
}
