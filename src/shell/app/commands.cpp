// SPDX-License-Identifier: GPL-2.0-or-later
// The job commands of the main window: each press either starts the job's
// tool or, while it runs, brings it forward (or stops it when it cannot).
#include "app/commands.h"

#include <string.h>

#include "core/status.h"
#include "jobs/jobs.h"
#include "preview/preview.h"
#include "resources/ids.h"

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
    DosRequestMutexSem(hmtxDispatch, SEM_INDEFINITE_WAIT);
    DosRequestMutexSem(job.hmtx, SEM_INDEFINITE_WAIT);
    if (slot.idSession != 0) {
        USHORT idSession = LOUSHORT(slot.idSession);
        if (job.pfnPressedWhileRunning)
            job.pfnPressedWhileRunning(hwndClient);
        DosReleaseMutexSem(job.hmtx);
        SelectOrStop(job, idSession);
        DosReleaseMutexSem(hmtxDispatch);
        return 0;
    }

    PCSZ pszProgram;
    PCSZ pszTemplate;
    job.pfnChoose(hwndClient, usCommand, &pszProgram, &pszTemplate);
    CopyText(slot.szProgram, pszProgram);
    CopyText(slot.szTemplate, pszTemplate ? pszTemplate : "");
    CopyText(slot.szFile, szCurrentFile);
    DosReleaseMutexSem(job.hmtx);

    USHORT usRc = PrepareJob(job, slot.szProgram, pszTemplate ? slot.szTemplate : nullptr, slot.szFile);
    if (usRc == SITE_OK) {
        SetMenuItem(IDM_SELECT, MENU_DISABLE);
        if (job.pfnStarted)
            job.pfnStarted(hwndClient);
    }
    DosReleaseMutexSem(hmtxDispatch);

    if (job.pfnAttempted)
        job.pfnAttempted();
    return 0;
}
