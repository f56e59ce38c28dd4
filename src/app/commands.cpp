// The job commands of the main window: each press either starts the job's
// tool or, while it runs, brings it forward (or stops it when it cannot).
#include "app/commands.h"

#include <string.h>

#include "app/status.h"
#include "jobs/jobs.h"
#include "preview/preview.h"
#include "resources/ids.h"
#include "settings/settings.h"

static VOID EnableButton(HWND hwndClient, USHORT id, BOOL fEnable)
{
    WinEnableWindow(WinWindowFromID(hwndClient, id), fEnable);
}

// Works on the frame's menu through the global hwndFrame. The TRUE beside the id makes the menu
// search its submenus too, where a nested item would otherwise not be found.
static VOID DisableMenuItem(USHORT id)
{
    WinSendMsg(WinWindowFromID(hwndFrame, FID_MENU), MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
        MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
}

// Copies a text field into a job's buffer of the same size.
static VOID CopyText(PSZ pszTo, PCSZ pszFrom)
{
    // Stops at CCHTEXT - 1, so a longer text is cut and the terminator still fits.
    size_t cch = strnlen(pszFrom, CCHTEXT - 1);
    memcpy(pszTo, pszFrom, cch);
    pszTo[cch] = '\0';
}

// A drop refresh request: a running previewer reloads the DVI file of the
// last TeX run; it never starts a previewer.
static VOID RefreshPreview(VOID)
{
    // The dispatch mutex comes first, then a job's own, as in JobCommand; another order could
    // deadlock. Holding it to the end keeps a button press from refilling the preview slot during
    // the reload.
    DosRequestMutexSem(hmtxDispatch, SEM_INDEFINITE_WAIT);
    DosRequestMutexSem(hmtxPreview, SEM_INDEFINITE_WAIT);
    if (jobPreview.idSession != 0) {
        // The TeX slot is read under its own mutex, nested inside the preview's.
        DosRequestMutexSem(hmtxTex, SEM_INDEFINITE_WAIT);
        CopyText(jobPreview.szFile, jobTex.szFile);
        DosReleaseMutexSem(hmtxTex);
        // Taken while the slot is still locked, since the reload runs after the preview mutex is
        // released.
        USHORT idSession = LOUSHORT(jobPreview.idSession);
        DosReleaseMutexSem(hmtxPreview);
        ReloadPreview(idSession, jobPreview.szFile);
    } else {
        DosReleaseMutexSem(hmtxPreview);
    }
    DosReleaseMutexSem(hmtxDispatch);
}

// The TeX format buttons follow a running TeX job's format again.
static VOID RestoreFormatButtons(HWND hwndClient)
{
    // Only a mismatch is corrected: with format 1 and the plain button checked, LaTeX is checked
    // again.
    BOOL fPlainChecked = SHORT1FROMMR(WinSendDlgItemMsg(hwndClient, IDB_FORMATTEX, BM_QUERYCHECK, 0, 0));
    if (fPlainChecked && optionSettings.format != 0)
        WinSendDlgItemMsg(hwndClient, IDB_FORMATLATEX, BM_SETCHECK, MPFROMSHORT(1), 0);
    else if (!fPlainChecked && optionSettings.format == 0)
        WinSendDlgItemMsg(hwndClient, IDB_FORMATTEX, BM_SETCHECK, MPFROMSHORT(1), 0);
}

// Runs in two ways, chosen by the slot's idSession. Nonzero means the job is running, and its
// session is selected or stopped. Zero means the slot is filled from the settings under the job's
// mutex and then handed to the matching Prepare function. hmtxDispatch is held through either way,
// so two presses cannot both find the slot idle and start the job twice. The result is 0 even when
// the start fails.
MRESULT JobCommand(HWND hwndClient, USHORT usCommand, USHORT usRequest)
{
    if (usCommand == IDB_PREVIEW && usRequest != 0) {
        RefreshPreview();
        return 0;
    }

    JobSlot* pjob;
    HMTX hmtx;
    USHORT (*pfnSelectOrStop)(USHORT);
    switch (usCommand) {
    case IDB_EDIT:
        pjob = &jobEdit, hmtx = hmtxEdit, pfnSelectOrStop = SelectOrStopEdit;
        break;
    case IDB_TEX:
        pjob = &jobTex, hmtx = hmtxTex, pfnSelectOrStop = SelectOrStopTex;
        break;
    case IDB_PREVIEW:
        pjob = &jobPreview, hmtx = hmtxPreview, pfnSelectOrStop = SelectOrStopPreview;
        break;
    case IDB_PRINT:
        pjob = &jobPrint, hmtx = hmtxPrint, pfnSelectOrStop = SelectOrStopPrint;
        break;
    // Both prescan buttons share this one slot, so pressing either while the other's tool runs
    // acts on the running one.
    default:
        pjob = &jobPrescan, hmtx = hmtxPrescan, pfnSelectOrStop = SelectOrStopPrescan;
        break;
    }

    DosRequestMutexSem(hmtxDispatch, SEM_INDEFINITE_WAIT);
    DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT);
    if (pjob->idSession != 0) {
        USHORT idSession = LOUSHORT(pjob->idSession);
        // The user may have clicked the other format since the run began, so the buttons go back
        // to the stored one.
        if (usCommand == IDB_TEX)
            RestoreFormatButtons(hwndClient);
        DosReleaseMutexSem(hmtx);
        pfnSelectOrStop(idSession);
        DosReleaseMutexSem(hmtxDispatch);
        return 0;
    }

    ProgramSettings& ps = programSettings;
    PCSZ pszProgram;
    PCSZ pszTemplate;
    switch (usCommand) {
    case IDB_EDIT:
        pszProgram = editorList.current;
        pszTemplate = "";
        break;
    case IDB_TEX: {
        BOOL fPlain = SHORT1FROMMR(WinSendDlgItemMsg(hwndClient, IDB_FORMATTEX, BM_QUERYCHECK, 0, 0));
        // Stored only when a run is being started, which is what lets RestoreFormatButtons tell
        // the running format later.
        optionSettings.format = fPlain ? 0 : 1;
        BOOL fBig = optionSettings.texVariant != 0;
        pszProgram = fBig ? ps.bigTexProgram : ps.texProgram;
        // Variant and format together pick one of four argument strings: texVariant 1 with LaTeX
        // checked gives bigTexProgram with bigLatexArgs.
        if (optionSettings.format == 0)
            pszTemplate = fBig ? ps.bigTexArgs : ps.texArgs;
        else
            pszTemplate = fBig ? ps.bigLatexArgs : ps.latexArgs;
        break;
    }
    case IDB_PREVIEW:
        pszProgram = ps.previewerProgram;
        pszTemplate = ps.previewerArgs;
        break;
    case IDB_PRINT:
        pszProgram = ps.printerProgram;
        // Every value other than 1 means the second printer.
        pszTemplate = optionSettings.printerChoice == 1 ? ps.printer1Args : ps.printer2Args;
        break;
    case IDB_MORVIL:
        pszProgram = ps.morvilProgram;
        pszTemplate = ps.morvilArgs;
        break;
    default:
        pszProgram = ps.sabrelProgram;
        pszTemplate = ps.sabrelArgs;
        break;
    }
    CopyText(pjob->szProgram, pszProgram);
    CopyText(pjob->szTemplate, pszTemplate);
    CopyText(pjob->szFile, szCurrentFile);
    // From here the slot's buffers are used without the job's mutex; hmtxDispatch alone keeps
    // other commands from overwriting them.
    DosReleaseMutexSem(hmtx);

    USHORT usRc;
    switch (usCommand) {
    case IDB_EDIT:
        usRc = PrepareEdit(pjob->szProgram, pjob->szFile);
        break;
    case IDB_TEX:
        usRc = PrepareTex(pjob->szProgram, pjob->szTemplate, pjob->szFile);
        break;
    case IDB_PREVIEW:
        usRc = PreparePreview(pjob->szProgram, pjob->szTemplate, pjob->szFile);
        break;
    case IDB_PRINT:
        usRc = PreparePrint(pjob->szProgram, pjob->szTemplate, pjob->szFile);
        break;
    default:
        usRc = PreparePrescan(pjob->szProgram, pjob->szTemplate, pjob->szFile);
        break;
    }

    // Menu items and buttons are locked only once the job has started, so a failed start leaves
    // them usable.
    if (usRc == JOB_OK) {
        DisableMenuItem(IDM_SELECT);
        switch (usCommand) {
        case IDB_TEX:
            DisableMenuItem(IDM_TEXOPTIONS);
            MarkOutOfDate(FALSE, FALSE, TRUE, TRUE);
            // TeX locks out preview and print, and print locks out TeX below. The pressed button
            // itself is not disabled, so a second press can reach the running session.
            EnableButton(hwndClient, IDB_PREVIEW, FALSE);
            EnableButton(hwndClient, IDB_PRINT, FALSE);
            MinimizePreviewerForTeX();
            break;
        case IDB_PRINT:
            DisableMenuItem(IDM_PRINTER);
            EnableButton(hwndClient, IDB_TEX, FALSE);
            break;
        case IDB_MORVIL:
        case IDB_SABREL:
            // Sets one flag more than a TeX run does, the second.
            MarkOutOfDate(FALSE, TRUE, TRUE, TRUE);
            break;
        }
    }
    DosReleaseMutexSem(hmtxDispatch);

    // A TeX run was attempted: whatever the previewer and printer show is
    // out of date now.
    if (usCommand == IDB_TEX)
        MarkOutOfDate(FALSE, FALSE, TRUE, TRUE);
    return 0;
}
