// SPDX-License-Identifier: GPL-2.0-or-later
// The five jobs: what each press starts and what a job's start and end
// change in the main window.
#include <string.h>

#include "core/status.h"
#include "core/template.h"
#include "jobs/jobs.h"
#include "preview/preview.h"
#include "resources/ids.h"
#include "settings/settings.h"

namespace {

VOID EnableButton(HWND hwndClient, USHORT id, BOOL fEnable)
{
    WinEnableWindow(WinWindowFromID(hwndClient, id), fEnable);
}

VOID ChooseEditor(HWND, USHORT, PCSZ* ppszProgram, PCSZ* ppszTemplate)
{
    *ppszProgram = editorList.current;
    *ppszTemplate = nullptr;
}

// The format comes from the radio buttons, the program from the variant.
VOID ChooseTex(HWND hwndClient, USHORT, PCSZ* ppszProgram, PCSZ* ppszTemplate)
{
    ProgramSettings& ps = programSettings;
    BOOL fPlain = SHORT1FROMMR(WinSendDlgItemMsg(hwndClient, IDB_FORMATTEX, BM_QUERYCHECK, 0, 0));
    optionSettings.format = fPlain ? 0 : 1;
    BOOL fBig = optionSettings.texVariant != 0;
    *ppszProgram = fBig ? ps.bigTexProgram : ps.texProgram;
    if (optionSettings.format == 0)
        *ppszTemplate = fBig ? ps.bigTexArgs : ps.texArgs;
    else
        *ppszTemplate = fBig ? ps.bigLatexArgs : ps.latexArgs;
}

VOID ChoosePreviewer(HWND, USHORT, PCSZ* ppszProgram, PCSZ* ppszTemplate)
{
    *ppszProgram = programSettings.previewerProgram;
    *ppszTemplate = programSettings.previewerArgs;
}

VOID ChoosePrinter(HWND, USHORT, PCSZ* ppszProgram, PCSZ* ppszTemplate)
{
    *ppszProgram = programSettings.printerProgram;
    *ppszTemplate = optionSettings.printerChoice == 1 ? programSettings.printer1Args : programSettings.printer2Args;
}

VOID ChoosePrescanner(HWND, USHORT usCommand, PCSZ* ppszProgram, PCSZ* ppszTemplate)
{
    BOOL fMorvil = usCommand == IDB_MORVIL;
    *ppszProgram = fMorvil ? programSettings.morvilProgram : programSettings.sabrelProgram;
    *ppszTemplate = fMorvil ? programSettings.morvilArgs : programSettings.sabrelArgs;
}

// The TeX format buttons follow a running TeX job's format again.
VOID RestoreFormatButtons(HWND hwndClient)
{
    BOOL fPlainChecked = SHORT1FROMMR(WinSendDlgItemMsg(hwndClient, IDB_FORMATTEX, BM_QUERYCHECK, 0, 0));
    if (fPlainChecked && optionSettings.format != 0)
        WinSendDlgItemMsg(hwndClient, IDB_FORMATLATEX, BM_SETCHECK, MPFROMSHORT(1), 0);
    else if (!fPlainChecked && optionSettings.format == 0)
        WinSendDlgItemMsg(hwndClient, IDB_FORMATTEX, BM_SETCHECK, MPFROMSHORT(1), 0);
}

VOID TexStarted(HWND hwndClient)
{
    SetMenuItem(IDM_TEXOPTIONS, MENU_DISABLE);
    MarkOutOfDate(FALSE, FALSE, TRUE, TRUE);
    EnableButton(hwndClient, IDB_PREVIEW, FALSE);
    EnableButton(hwndClient, IDB_PRINT, FALSE);
    MinimizePreviewerForTeX();
}

// A TeX run was attempted: whatever the previewer and printer show is out
// of date now.
VOID TexAttempted(VOID)
{
    MarkOutOfDate(FALSE, FALSE, TRUE, TRUE);
}

VOID PrintStarted(HWND hwndClient)
{
    SetMenuItem(IDM_PRINTER, MENU_DISABLE);
    EnableButton(hwndClient, IDB_TEX, FALSE);
}

VOID PrescanStarted(HWND)
{
    MarkOutOfDate(FALSE, TRUE, TRUE, TRUE);
}

VOID EditEnded(HWND, USHORT)
{
    SetMenuItem(IDM_SELECT, MENU_ENABLE);
}

// TeX's result as the end of the TeX job reads it. TeX Live's programs end
// with 1 when the document had errors, and latexmk, which runs them as often
// as the document needs, with codes of its own (12 for a failed run): both
// are the failure that 2 is. Results from 0x8000 on are ends by a signal.
USHORT TexResult(PCSZ pszProgram, USHORT usResult)
{
    if (usResult == 1)
        return 2;
    if (usResult == 0 || usResult >= 0x8000)
        return usResult;
    return IsLatexmk(pszProgram) ? 2 : usResult;
}

VOID TexEnded(HWND hwndClient, USHORT usResult)
{
    RestorePreviewerAfterTeX();
    EnableButton(hwndClient, IDB_PREVIEW, TRUE);
    EnableButton(hwndClient, IDB_PRINT, TRUE);
    SetMenuItem(IDM_TEXOPTIONS, MENU_ENABLE);
    DosRequestMutexSem(hmtxTex, SEM_INDEFINITE_WAIT);
    jobTex.ulResult = usResult;
    usResult = TexResult(jobTex.szProgram, usResult);
    DosReleaseMutexSem(hmtxTex);
    if (usResult == 0) {
        TriggerPreviewRefresh();
        return;
    }
    CHAR szMessage[CCHMESSAGE];
    ULONG idMessage = usResult == 2 ? IDS_TEXERROR : usResult == 3 ? IDS_TEXINTERNALERROR : IDS_TEXUNKNOWNERROR;
    WinLoadString(hab, NULLHANDLE, idMessage, sizeof szMessage, szMessage);
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    WinMessageBox(HWND_DESKTOP, hwndFrame, szMessage, szCaption, 0, BOX_WARNING);
}

VOID PrintEnded(HWND hwndClient, USHORT)
{
    SetMenuItem(IDM_PRINTER, MENU_ENABLE);
    EnableButton(hwndClient, IDB_TEX, TRUE);
}

} // namespace

BOOL IsLatexmk(PCSZ pszProgram)
{
    CHAR szDrive[CCHDRIVE], szDir[CCHDIR], szName[CCHFNAME], szExt[CCHEXT];

    SplitPath(pszProgram, szDrive, szDir, szName, szExt);
    UpperCase(szName);
    return strcmp(szName, "LATEXMK") == 0;
}

Job aJobs[CJOBS] = {
    {
        .slot = jobEdit,
        .hmtx = hmtxEdit,
        .idButton = IDB_EDIT,
        .idStatus = IDT_EDIT,
        .pfnChoose = ChooseEditor,
        .usFixCommand = IDM_EDITOR,
        .input = INPUT_NONE,
        .cbParams = CCHPARAMS,
        .fProgramOfSlot = TRUE,
        .pfnEnded = EditEnded,
    },
    {
        .slot = jobTex,
        .hmtx = hmtxTex,
        .idButton = IDB_TEX,
        .idStatus = IDT_TEX,
        .pfnChoose = ChooseTex,
        .usFixCommand = IDM_PROGRAMS,
        .input = INPUT_FILE,
        .cbParams = CCHTEXPARAMS,
        .fSlash = TRUE,
        .restart = RESTART_STOPS_PREVIEWER,
        .pfnPressedWhileRunning = RestoreFormatButtons,
        .pfnStarted = TexStarted,
        .pfnAttempted = TexAttempted,
        .pfnEnded = TexEnded,
    },
    {
        .slot = jobPreview,
        .hmtx = hmtxPreview,
        .idButton = IDB_PREVIEW,
        .idStatus = IDT_PREVIEW,
        .pfnChoose = ChoosePreviewer,
        .usFixCommand = IDM_PROGRAMS,
        .input = INPUT_OUTPUT,
        .cbParams = CCHPARAMS,
        .restart = RESTART_IN_BACKGROUND,
    },
    {
        .slot = jobPrint,
        .hmtx = hmtxPrint,
        .idButton = IDB_PRINT,
        .idStatus = IDT_PRINT,
        .pfnChoose = ChoosePrinter,
        .usFixCommand = IDM_PROGRAMS,
        .input = INPUT_OUTPUT,
        .cbParams = CCHPARAMS,
        .pfnStarted = PrintStarted,
        .pfnEnded = PrintEnded,
    },
    {
        .slot = jobPrescan,
        .hmtx = hmtxPrescan,
        .idButton = IDB_MORVIL,
        .pfnChoose = ChoosePrescanner,
        .usFixCommand = IDM_PROGRAMS,
        .input = INPUT_FILE,
        .cbParams = CCHPARAMS,
        .pfnStarted = PrescanStarted,
    },
};

Job& JobOfCommand(USHORT usCommand)
{
    for (Job& job : aJobs)
        if (job.idButton == usCommand)
            return job;
    return aJobs[IX_PRESCAN];
}

Job* JobOfCode(USHORT usJobCode)
{
    for (Job& job : aJobs)
        if (job.slot.usJobCode == usJobCode)
            return &job;
    return nullptr;
}
