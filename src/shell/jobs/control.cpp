// SPDX-License-Identifier: GPL-2.0-or-later
// Job control: the job slots and their mutexes, the window's job commands,
// the start of the tools' sessions, switching to and stopping them, and the
// termination queue with its monitor threads.
//
// Every failure is shown where it happens with its own line and the module
// name varekp; a start that fails shows its failure-site code after it.
#include "jobs/jobs.h"

#include <stdio.h>
#include <string.h>

#include "core/files.h"
#include "core/status.h"
#include "core/template.h"
#include "preview/preview.h"
#include "resources/ids.h"
#include "settings/settings.h"

#define MODULE "varekp" // the module name its error boxes show

HMTX hmtxDispatch;
HQUEUE hqTerm;
HMTX hmtxFlags;

static CHAR szTermQueue[CCHTEXT]; // guarded by hmtxFlags, like hqTerm

static VOID PostCommand(USHORT usCommand)
{
    WinPostMsg(MainClient(), WM_COMMAND, MPFROMSHORT(usCommand), 0);
}

ULONG SessionOf(Job& job)
{
    DosRequestMutexSem(job.hmtx, SEM_INDEFINITE_WAIT);
    ULONG idSession = job.slot.idSession;
    DosReleaseMutexSem(job.hmtx);
    return idSession;
}

// Makes sure the termination queue exists and copies its name into
// pszName (CCHTEXT bytes); SITE_OK or SITE_QUEUE.
static USHORT EnsureTermQueue(PSZ pszName)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);

    DosRequestMutexSem(hmtxFlags, SEM_INDEFINITE_WAIT);
    if (hqTerm == NULLHANDLE) {
        snprintf(szTermQueue, sizeof szTermQueue, "\\QUEUES\\VAREK\\SES%lu.QUE", (unsigned long)ppib->pib_ulpid);
        APIRET rc = DosCreateQueue(&hqTerm, QUE_FIFO, szTermQueue);
        if (rc != NO_ERROR) {
            hqTerm = NULLHANDLE;
            DosReleaseMutexSem(hmtxFlags);
            REPORT(rc);
            return SITE_QUEUE;
        }
    }
    strcpy(pszName, szTermQueue);
    DosReleaseMutexSem(hmtxFlags);
    return SITE_OK;
}

VOID APIENTRY TermMonitorThread(ULONG)
{
    DosRequestMutexSem(hmtxFlags, SEM_INDEFINITE_WAIT);
    HQUEUE hq = hqTerm;
    DosReleaseMutexSem(hmtxFlags);

    REQUESTDATA request;
    ULONG cbElement = 0;
    PVOID pvElement = nullptr;
    BYTE bPriority = 0;
    APIRET rc = DosReadQueue(hq, &request, &cbElement, &pvElement, 0, DCWW_WAIT, &bPriority, NULLHANDLE);
    if (rc != NO_ERROR) {
        WinPostMsg(MainClient(), WM_JOBENDED, MPFROM2SHORT(0, rc), 0);
        return;
    }
    // A short element names no session that could match.
    USHORT idSession = 0, usResult = 0;
    if (cbElement >= 2 * sizeof(USHORT)) {
        memcpy(&idSession, pvElement, sizeof idSession);
        memcpy(&usResult, (PBYTE)pvElement + sizeof idSession, sizeof usResult);
    }

    DosRequestMutexSem(hmtxDispatch, SEM_INDEFINITE_WAIT);
    for (USHORT ix = 0; ix < CJOBS; ix++) {
        Job& job = aJobs[ix];
        DosRequestMutexSem(job.hmtx, SEM_INDEFINITE_WAIT);
        if (idSession != 0 && job.slot.idSession == idSession) {
            job.slot.idSession = 0;
            job.slot.ulResult = usResult;
            WinPostMsg(MainClient(), WM_JOBENDED, MPFROMSHORT(ix + 1), MPFROMSHORT(usResult));
        }
        DosReleaseMutexSem(job.hmtx);
    }
    DosFreeMem(pvElement);
    DosReleaseMutexSem(hmtxDispatch);
}

// The common start operation: steps that differ between the jobs are read
// from the job.
static USHORT StartJob(Job& job, HWND hwndClient, PSZ pszProgram, PSZ pszParams, ULONG flAppType)
{
    BOOL fRestart = optionSettings.previewUpdate == 2;
    BOOL fBackground = job.restart == RESTART_IN_BACKGROUND && fRestart;
    if (LOUSHORT(SessionOf(job)) != 0) {
        REPORT(SITE_BUSY);
        return SITE_BUSY;
    }

    CHAR szQueue[CCHTEXT];
    USHORT usRc = EnsureTermQueue(szQueue);
    if (usRc != SITE_OK)
        return usRc;

    STARTDATA sd;
    memset(&sd, 0, sizeof sd);
    sd.Length = 30;
    sd.Related = SSF_RELATED_CHILD;
    sd.FgBg = fBackground ? SSF_FGBG_BACK : SSF_FGBG_FORE;
    sd.TraceOpt = SSF_TRACEOPT_NONE;
    sd.PgmTitle = nullptr;
    sd.PgmName = pszProgram;
    sd.PgmInputs = (PBYTE)pszParams;
    sd.TermQ = (PBYTE)szQueue;
    sd.Environment = nullptr;
    sd.InheritOpt = SSF_INHERTOPT_PARENT;
    if (flAppType & FAPPTYP_DOS) {
        sd.Length = 32;
        sd.SessionType = SSF_TYPE_WINDOWEDVDM;
    }

    if (!fBackground)
        DosSelectSession(0);

    // Until the slot holds the session, a monitor thread that reads the
    // session's end would find no job for it: the monitors wait. No box is
    // shown while they do.
    DosRequestMutexSem(hmtxDispatch, SEM_INDEFINITE_WAIT);
    ULONG idSession = 0;
    PID pid = 0;
    APIRET rc = DosStartSession(&sd, &idSession, &pid);
    if (rc != NO_ERROR) {
        DosReleaseMutexSem(hmtxDispatch);
        REPORT(rc);
        return SITE_SESSION;
    }

    DosRequestMutexSem(job.hmtx, SEM_INDEFINITE_WAIT);
    job.slot.idSession = idSession;
    DosReleaseMutexSem(job.hmtx);
    if (job.idStatus)
        SetMark(job.idStatus, IDS_RUNNING);

    TID tid;
    if (DosCreateThread(&tid, TermMonitorThread, 0, CREATE_READY | STACK_SPARSE, 8192) != NO_ERROR) {
        DosReleaseMutexSem(hmtxDispatch);
        REPORT(65535);
        return SITE_THREAD;
    }

    if (job.restart == RESTART_STOPS_PREVIEWER && fRestart) {
        ULONG idPreview = SessionOf(aJobs[IX_PREVIEW]);
        if (idPreview != 0)
            DosStopSession(STOP_SESSION_SPECIFIED, idPreview);
    }
    SetMenuItem(IDM_SELECT, MENU_DISABLE);
    if (job.pfnStarted)
        job.pfnStarted(hwndClient);
    DosReleaseMutexSem(hmtxDispatch);
    return SITE_OK;
}

// A file the jobs can work on is fully qualified: the new file in a
// directory too deep to name it whole is not, and would be found relative to
// wherever the file chooser last moved.
static BOOL IsQualified(PCSZ pszFile)
{
    return pszFile[0] >= 'A' && pszFile[0] <= 'Z' && pszFile[1] == ':' && (pszFile[2] == '\\' || pszFile[2] == '/');
}

static VOID ShowInvalidPath(PCSZ pszFile)
{
    CHAR szText[CCHMESSAGE];
    WinLoadString(hab, NULLHANDLE, IDS_INVALIDPATH, sizeof szText, szText);
    size_t cch = strlen(szText);
    snprintf(szText + cch, sizeof szText - cch, "\r         %s", pszFile);
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    WinMessageBox(HWND_DESKTOP, hwndFrame, szText, szCaption, 0, BOX_ERROR);
}

// The DVI or PDF file beside the job's file; FALSE when its name would not
// fit.
static BOOL MakeOutputName(PSZ pszOutput, ULONG cbOutput, PCSZ pszFile)
{
    CHAR szDrive[CCHDRIVE], szDir[CCHDIR], szName[CCHFNAME], szExt[CCHEXT];
    SplitPath(pszFile, szDrive, szDir, szName, szExt);
    return MakePath(pszOutput, cbOutput, szDrive, szDir, szName, OutputExtension());
}

// latexmk runs TeX again only when a source has changed, also after a run
// that failed: then a missing package installed in a TeX tree, or a file
// added beside the document that TeX looked for, would never be seen. -g
// makes the run after a failure a whole one; after a good run latexmk stays
// as quick as it is.
static BOOL RunAgainAfterFailure(PCSZ pszProgram, PSZ pszParams, ULONG cbParams)
{
    static const CHAR szForce[] = "-g ";

    Job& tex = aJobs[IX_TEX];
    DosRequestMutexSem(tex.hmtx, SEM_INDEFINITE_WAIT);
    BOOL fFailed = tex.slot.ulResult != 0;
    DosReleaseMutexSem(tex.hmtx);
    if (!fFailed || !IsLatexmk(pszProgram))
        return TRUE;
    size_t cch = strlen(pszParams);
    if (cch + sizeof szForce > cbParams)
        return FALSE;
    memmove(pszParams + sizeof szForce - 1, pszParams, cch + 1);
    memcpy(pszParams, szForce, sizeof szForce - 1);
    return TRUE;
}

// The prepare operation shared by all jobs: expand, check, start.
static VOID PrepareJob(Job& job, HWND hwndClient, PSZ pszProgram, PSZ pszTemplate, PSZ pszFile)
{
    if (!IsQualified(pszFile)) {
        ShowInvalidPath(pszFile);
        PostCommand(IDM_SELECT);
        return;
    }
    if (!CheckNameForShell(pszProgram, pszFile))
        return;

    // The editor gets the file name itself, written as one argument like a
    // template's placeholder; after a failed TeX run, the file and line of
    // TeX's first error instead.
    CHAR szEditTemplate[CCHTEXT] = "%0";
    CHAR szEditFile[CCHTEXT];
    PSZ pszExpanded = pszFile;
    if (!pszTemplate) {
        snprintf(szEditFile, sizeof szEditFile, "%s", pszFile);
        TakeErrorPlace(pszProgram, szEditTemplate, szEditFile);
        pszTemplate = szEditTemplate;
        pszExpanded = szEditFile;
    }
    // A job whose command would not fit its buffer is refused: a silently cut
    // command would run the tool on the wrong input.
    if (!ExpandTemplate(job.fSlash, pszTemplate, pszExpanded, job.szParams, job.cbParams)) {
        ShowErrorFor(pszTemplate == szEditTemplate ? pszExpanded : pszTemplate, IDS_ARGSTOOLONG);
        return;
    }
    PSZ pszParams = job.szParams;
    if (&job == &aJobs[IX_TEX] && !RunAgainAfterFailure(pszProgram, pszParams, job.cbParams)) {
        ShowErrorFor(pszTemplate, IDS_ARGSTOOLONG);
        return;
    }

    if (!CheckFileExists(pszProgram)) {
        PostCommand(job.usFixCommand);
        return;
    }
    if (!CheckDrive(pszProgram)) {
        PostCommand(job.usFixCommand);
        return;
    }

    if (job.input != INPUT_NONE) {
        CHAR szOutput[CCHTEXT];
        PSZ pszInput = pszFile;
        if (job.input == INPUT_OUTPUT) {
            if (!MakeOutputName(szOutput, sizeof szOutput, pszFile)) {
                ShowErrorFor(pszFile, IDS_NAMETOOLONG);
                return;
            }
            pszInput = szOutput;
        }
        if (!CheckFileExists(pszInput)) {
            PostCommand(SessionOf(aJobs[IX_EDIT]) != 0 ? IDB_EDIT : IDM_SELECT);
            return;
        }
    }

    if (&job == &aJobs[IX_PRINT] && !CheckSpooler(pszParams)) {
        PostCommand(IDM_PRINTER);
        return;
    }

    ULONG flAppType = 0;
    APIRET rc = DosQueryAppType(pszProgram, &flAppType);
    if (rc != NO_ERROR) {
        if (!HasExtension(pszProgram, ".COM")) {
            REPORT(rc);
            return;
        }
        flAppType = FAPPTYP_DOS;
    }

    USHORT usRc = StartJob(job, hwndClient, pszProgram, pszParams, flAppType);
    if (usRc != SITE_OK)
        REPORT(usRc);
}

// A second press: bring the running session forward, or stop it when it
// has no window to bring forward (it may have ended already). An end that
// came meanwhile is the job's end as any other; the end of the session
// stopped here is not.
static VOID SelectOrStop(Job& job, USHORT idSession)
{
    DosSelectSession(0);
    APIRET rc = DosSelectSession(idSession);
    if (rc == NO_ERROR)
        return;
    REPORT(rc);

    DosRequestMutexSem(hmtxDispatch, SEM_INDEFINITE_WAIT);
    APIRET rcStop = DosStopSession(STOP_SESSION_SPECIFIED, idSession);
    DosRequestMutexSem(job.hmtx, SEM_INDEFINITE_WAIT);
    BOOL fStopped = job.slot.idSession == idSession;
    if (fStopped)
        job.slot.idSession = 0;
    DosReleaseMutexSem(job.hmtx);
    DosReleaseMutexSem(hmtxDispatch);
    REPORT(rcStop);
    if (fStopped && job.idStatus)
        SetMark(job.idStatus, IDS_NOTRUNNING);
}

VOID CreateMutexes(VOID)
{
    DosCreateMutexSem(nullptr, &hmtxFlags, 0, FALSE);
    DosCreateMutexSem(nullptr, &hmtxDispatch, 0, FALSE);
    for (Job& job : aJobs)
        DosCreateMutexSem(nullptr, &job.hmtx, 0, FALSE);
}

VOID CloseMutexes(VOID)
{
    DosCloseMutexSem(hmtxFlags);
    DosCloseMutexSem(hmtxDispatch);
    for (Job& job : aJobs)
        DosCloseMutexSem(job.hmtx);
}

// Copies a text field into a job's buffer of the same size.
static VOID CopyText(PSZ pszTo, PCSZ pszFrom)
{
    size_t cch = strnlen(pszFrom, CCHTEXT - 1);
    memcpy(pszTo, pszFrom, cch);
    pszTo[cch] = '\0';
}

VOID RefreshPreview(VOID)
{
    Job& preview = aJobs[IX_PREVIEW];
    Job& tex = aJobs[IX_TEX];
    DosRequestMutexSem(hmtxDispatch, SEM_INDEFINITE_WAIT);
    DosRequestMutexSem(preview.hmtx, SEM_INDEFINITE_WAIT);
    if (preview.slot.idSession != 0) {
        DosRequestMutexSem(tex.hmtx, SEM_INDEFINITE_WAIT);
        CopyText(preview.slot.szFile, tex.slot.szFile);
        DosReleaseMutexSem(tex.hmtx);
        USHORT idSession = LOUSHORT(preview.slot.idSession);
        DosReleaseMutexSem(preview.hmtx);
        // The previewer's session cannot end unseen while hmtxDispatch is held.
        ReloadPreview(idSession, preview.slot.szFile);
    } else {
        DosReleaseMutexSem(preview.hmtx);
    }
    DosReleaseMutexSem(hmtxDispatch);
}

MRESULT JobCommand(HWND hwndClient, USHORT usCommand)
{
    Job* pjob = JobOfCommand(usCommand);
    if (!pjob)
        return 0;
    Job& job = *pjob;
    JobSlot& slot = job.slot;
    DosRequestMutexSem(job.hmtx, SEM_INDEFINITE_WAIT);
    if (slot.idSession != 0) {
        USHORT idSession = LOUSHORT(slot.idSession);
        if (job.pfnPressedWhileRunning)
            job.pfnPressedWhileRunning(hwndClient);
        DosReleaseMutexSem(job.hmtx);
        SelectOrStop(job, idSession);
        return 0;
    }

    PCSZ pszProgram;
    PCSZ pszTemplate;
    job.pfnChoose(hwndClient, usCommand, &pszProgram, &pszTemplate);
    CopyText(slot.szProgram, pszProgram);
    CopyText(slot.szTemplate, pszTemplate ? pszTemplate : "");
    CopyText(slot.szFile, szCurrentFile);
    DosReleaseMutexSem(job.hmtx);

    PrepareJob(job, hwndClient, slot.szProgram, pszTemplate ? slot.szTemplate : nullptr, slot.szFile);
    if (job.pfnAttempted)
        job.pfnAttempted();
    return 0;
}
