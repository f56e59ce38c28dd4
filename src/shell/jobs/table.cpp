// SPDX-License-Identifier: GPL-2.0-or-later
// The five jobs: what each press starts and what a job's start and end
// change in the main window.
#include <stdio.h>
#include <string.h>

#include <editors/editors.h>
#include <string>
#include <vector>

#include "core/status.h"
#include "core/template.h"
#include "jobs/jobs.h"
#include "jobs/texlog.h"
#include "preview/preview.h"
#include "resources/ids.h"
#include "settings/settings.h"

namespace {

// The place of the first error of the last TeX run, for the next Edit
// press; ulErrorLine 0: none. Main thread only.
CHAR szErrorFile[CCHTEXT];
ULONG ulErrorLine;

// A log this long names its first error long before its end.
enum { CBLOGREAD = 4 * 1024 * 1024 };

// The log beside the TeX file; empty when it cannot be read.
std::string ReadTexLog(PCSZ pszTexFile)
{
    CHAR szDrive[CCHDRIVE], szDir[CCHDIR], szName[CCHFNAME], szExt[CCHEXT];
    CHAR szLog[CCHTEXT];
    SplitPath(pszTexFile, szDrive, szDir, szName, szExt);
    std::string log;
    HFILE hf;
    ULONG ulAction;
    if (!MakePath(szLog, sizeof szLog, szDrive, szDir, szName, ".LOG")
        || DosOpen(szLog, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
               OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr)
            != NO_ERROR)
        return log;
    CHAR achBuffer[4096];
    ULONG cbRead = 0;
    while (log.size() < CBLOGREAD && DosRead(hf, achBuffer, sizeof achBuffer, &cbRead) == NO_ERROR && cbRead > 0)
        log.append(achBuffer, cbRead);
    DosClose(hf);
    return log;
}

BOOL FileExists(PCSZ pszFile)
{
    HDIR hdir = HDIR_SYSTEM;
    FILEFINDBUF3 found;
    ULONG cFound = 1;
    BOOL fFound = DosFindFirst(pszFile, &hdir, FILE_READONLY | FILE_HIDDEN, &found, sizeof found, &cFound, FIL_STANDARD)
        == NO_ERROR;
    DosFindClose(hdir);
    return fFound;
}

// Notes where TeX's first error is: a file TeX names relative to its working
// directory, the TeX file's own, lies in that file's directory.
VOID NoteTexError(PCSZ pszTexFile)
{
    ulErrorLine = 0;
    CHAR szNamed[CCHTEXT];
    ULONG ulLine;
    if (!FindTexError(ReadTexLog(pszTexFile), szNamed, sizeof szNamed, &ulLine))
        return;
    CHAR szFile[CCHTEXT];
    if (szNamed[0] == '/') {
        if (DosTranslateLinuxPath(szNamed, TLP_UTF8, szFile, sizeof szFile) != NO_ERROR)
            return;
    } else {
        CHAR szDrive[CCHDRIVE], szDir[CCHDIR], szName[CCHFNAME], szExt[CCHEXT];
        PCSZ pszNamed = strncmp(szNamed, "./", 2) == 0 ? szNamed + 2 : szNamed;
        // The log's bytes are the names' UTF-8: only ASCII reads the same
        // in the shell's code page.
        for (PCSZ p = pszNamed; *p; p++)
            if ((UCHAR)*p >= 0x80)
                return;
        SplitPath(pszTexFile, szDrive, szDir, szName, szExt);
        if (snprintf(szFile, sizeof szFile, "%s%s%s", szDrive, szDir, pszNamed) >= (int)sizeof szFile)
            return;
        for (PSZ p = szFile; *p; p++)
            if (*p == '/')
                *p = '\\';
    }
    if (!FileExists(szFile))
        return;
    strcpy(szErrorFile, szFile);
    ulErrorLine = ulLine;
}

VOID EnableButton(HWND hwndClient, USHORT id, BOOL fEnable)
{
    WinEnableWindow(WinWindowFromID(hwndClient, id), fEnable);
}

// PrepareJob turns the null template into "%0". It checks the program given here, while StartJob
// runs the one stored in the slot, because the Edit row sets fProgramOfSlot.
VOID ChooseEditor(HWND, USHORT, PCSZ* ppszProgram, PCSZ* ppszTemplate)
{
    *ppszProgram = editorList.current;
    *ppszTemplate = nullptr;
}

// The format comes from the radio buttons, the program from the variant.
VOID ChooseTex(HWND hwndClient, USHORT, PCSZ* ppszProgram, PCSZ* ppszTemplate)
{
    ProgramSettings& ps = programSettings;
    // The choice is stored, 0 for TeX and 1 for LaTeX, because RestoreFormatButtons later compares
    // the buttons with it.
    BOOL fPlain = SHORT1FROMMR(WinSendDlgItemMsg(hwndClient, IDB_FORMATTEX, BM_QUERYCHECK, 0, 0));
    optionSettings.format = fPlain ? 0 : 1;
    BOOL fBig = optionSettings.texVariant != 0;
    *ppszProgram = fBig ? ps.bigTexProgram : ps.texProgram;
    // Format and variant are independent: format 1 with texVariant 1 gives bigTexProgram with
    // bigLatexArgs.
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

// Both printers share one program and differ only in their arguments; a printerChoice other than 1
// means the second.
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
    // If the TeX button is checked while the stored format is 1, the LaTeX button is checked
    // again. When button and format agree, nothing is sent.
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
    MinimizePreviewerForTeX(LOUSHORT(SessionOf(aJobs[IX_PREVIEW])));
}

// A TeX run was attempted: whatever the previewer and printer show is out
// of date now.
VOID TexAttempted(VOID)
{
    MarkOutOfDate(FALSE, FALSE, TRUE, TRUE);
}

// TeX stays disabled while the printer program reads the DVI file; PrintEnded undoes both steps
// whatever the result.
VOID PrintStarted(HWND hwndClient)
{
    SetMenuItem(IDM_PRINTER, MENU_DISABLE);
    EnableButton(hwndClient, IDB_TEX, FALSE);
}

// Sets one mark more than TexStarted does, the second. The Prescan job has no end hook, so nothing
// done here may need undoing.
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
    RestorePreviewerAfterTeX(LOUSHORT(SessionOf(aJobs[IX_PREVIEW])));
    EnableButton(hwndClient, IDB_PREVIEW, TRUE);
    EnableButton(hwndClient, IDB_PRINT, TRUE);
    SetMenuItem(IDM_TEXOPTIONS, MENU_ENABLE);
    Job& tex = aJobs[IX_TEX];
    DosRequestMutexSem(tex.hmtx, SEM_INDEFINITE_WAIT);
    tex.slot.ulResult = usResult;
    usResult = TexResult(tex.slot.szProgram, usResult);
    CHAR szTexFile[CCHTEXT];
    strcpy(szTexFile, tex.slot.szFile);
    DosReleaseMutexSem(tex.hmtx);
    if (usResult == 0)
        ulErrorLine = 0;
    else
        NoteTexError(szTexFile);
    if (usResult == 0) {
        TriggerPreviewRefresh(SessionOf(aJobs[IX_PREVIEW]) != 0);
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
        .idButton = IDB_EDIT,
        .idStatus = IDT_EDIT,
        .pfnChoose = ChooseEditor,
        .usFixCommand = IDM_EDITOR,
        .input = INPUT_NONE,
        .cbParams = CCHPARAMS,
        .pfnEnded = EditEnded,
    },
    {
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
        .idButton = IDB_PREVIEW,
        .idStatus = IDT_PREVIEW,
        .pfnChoose = ChoosePreviewer,
        .usFixCommand = IDM_PROGRAMS,
        .input = INPUT_OUTPUT,
        .cbParams = CCHPARAMS,
        .restart = RESTART_IN_BACKGROUND,
    },
    {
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
        .idButton = IDB_MORVIL,
        .idSecondButton = IDB_SABREL,
        .pfnChoose = ChoosePrescanner,
        .usFixCommand = IDM_PROGRAMS,
        .input = INPUT_FILE,
        .cbParams = CCHPARAMS,
        .pfnStarted = PrescanStarted,
    },
};

BOOL TakeErrorPlace(PCSZ pszEditor, PSZ pszTemplate, PSZ pszFile)
{
    if (ulErrorLine == 0)
        return FALSE;
    ULONG ulLine = ulErrorLine;
    ulErrorLine = 0;
    // The file stands as the template's placeholder, so that it stays one
    // argument however it is named.
    std::string text;
    for (const std::string& argument : editors::lineArguments(pszEditor, "%0", (int)ulLine))
        text += (text.empty() ? "" : " ") + argument;
    if (text.size() + 1 > CCHTEXT)
        return FALSE;
    strcpy(pszTemplate, text.c_str());
    strcpy(pszFile, szErrorFile);
    return TRUE;
}

Job* JobOfCommand(USHORT usCommand)
{
    for (Job& job : aJobs)
        if (job.idButton == usCommand || (job.idSecondButton && job.idSecondButton == usCommand))
            return &job;
    return nullptr;
}

BOOL AnyJobRunning(VOID)
{
    for (Job& job : aJobs)
        if (SessionOf(job) != 0)
            return TRUE;
    return FALSE;
}

VOID MarkOutOfDate(BOOL fEdit, BOOL fTex, BOOL fPreview, BOOL fPrint)
{
    const BOOL afSelected[] = { fEdit, fTex, fPreview, fPrint };
    for (ULONG ix = IX_EDIT; ix <= IX_PRINT; ix++)
        if (afSelected[ix] && SessionOf(aJobs[ix]) != 0)
            SetMark(aJobs[ix].idStatus, IDS_OUTOFDATE);
}
