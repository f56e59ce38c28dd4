// SPDX-License-Identifier: GPL-2.0-or-later
// The five jobs, the operations that start, select and stop the tools'
// sessions, and the monitor that follows their ends.
#pragma once

#include "core/globals.h"

// Where a start stopped, the second box's code after the failure's own.
enum {
    SITE_OK = 0,
    SITE_THREAD = 3,
    SITE_BUSY = 4,
    SITE_QUEUE = 5,
    SITE_SESSION = 6,
};

// A job's start, its stop, the previewer's refresh and the monitor threads
// take hmtxDispatch first, and a slot's mutex inside it. A start or stop
// shows its boxes only once it has let it go.
extern HMTX hmtxDispatch;
// The termination queue, 0 until the first start creates it, and the mutex
// that guards it.
extern HQUEUE hqTerm;
extern HMTX hmtxFlags;

// Which file a job needs before its program may start.
// INPUT_OUTPUT: the file TeX writes (DVI or PDF) beside the job's file.
enum InputFile { INPUT_NONE, INPUT_FILE, INPUT_OUTPUT };

// What restart mode (previewUpdate 2) changes in a job's start.
enum RestartRole { RESTART_NONE, RESTART_STOPS_PREVIEWER, RESTART_IN_BACKGROUND };

// Each job's parameter string: 240 bytes for TeX, 320 for the others.
enum { CCHTEXPARAMS = 240, CCHPARAMS = 320 };

// A job's slot: the session it runs and the inputs the window gave it. The
// job runs while its session id is not 0.
struct JobSlot {
    ULONG idSession; // guarded by the slot's mutex
    ULONG ulResult; // of the last ended session; guarded by the slot's mutex
    CHAR szProgram[CCHTEXT];
    CHAR szTemplate[CCHTEXT];
    CHAR szFile[CCHTEXT];
};

// One job: the window's controls for it, its slot, what it starts and what
// its start and end change in the window. Hooks that a job does not have are
// null. Only the jobs' own code takes the slot's mutex and reads the slot.
struct Job {
    JobSlot slot = {};
    HMTX hmtx = NULLHANDLE; // the slot's mutex, created at start-up
    USHORT idButton;
    USHORT idSecondButton = 0; // the Prescan job's IDB_SABREL
    USHORT idStatus = 0; // 0: the Prescan job shows no mark
    // The program and template the command's press starts; Edit has no
    // template: its parameter string is the file name.
    VOID (*pfnChoose)(HWND hwndClient, USHORT usCommand, PCSZ* ppszProgram, PCSZ* ppszTemplate);
    USHORT usFixCommand; // posted when the program is unusable
    InputFile input;
    ULONG cbParams;
    BOOL fSlash = FALSE;
    RestartRole restart = RESTART_NONE;
    VOID (*pfnPressedWhileRunning)(HWND hwndClient) = nullptr; // with the slot's mutex held
    VOID (*pfnStarted)(HWND hwndClient) = nullptr; // with hmtxDispatch held
    VOID (*pfnAttempted)(VOID) = nullptr; // after a start, whatever its result
    VOID (*pfnEnded)(HWND hwndClient, USHORT usResult) = nullptr;
    CHAR szParams[CCHPARAMS] = "";
};

// WM_JOBENDED names the job by its index + 1 in the low word of mp1; 0 there
// says the termination queue could not be read, with the return code in the
// high word. mp2 is the session's result.
enum JobIndex { IX_EDIT, IX_TEX, IX_PREVIEW, IX_PRINT, IX_PRESCAN, CJOBS };
extern Job aJobs[CJOBS];

// The seven mutexes, created and closed in the same order.
VOID CreateMutexes(VOID);
VOID CloseMutexes(VOID);

// The window's job commands, Edit, TeX, Preview, Print and the two
// prescanners (101 to 104, 110, 111): each press either starts the job's
// tool or, while it runs, brings it forward (or stops it when it cannot).
MRESULT JobCommand(HWND hwndClient, USHORT usCommand);
// WM_REFRESHPREVIEW: a running previewer reloads the DVI file of the last
// TeX run; it never starts a previewer.
VOID RefreshPreview(VOID);

// The job of a job command (101 to 104, 110, 111), nullptr for none.
Job* JobOfCommand(USHORT usCommand);
// The job's session, 0 while it does not run.
ULONG SessionOf(Job& job);
BOOL AnyJobRunning(VOID);

// Marks the selected jobs "!" where they run; jobs that do not run keep "-".
VOID MarkOutOfDate(BOOL fEdit, BOOL fTex, BOOL fPreview, BOOL fPrint);

// Whether the TeX program is latexmk, which has failures of its own.
BOOL IsLatexmk(PCSZ pszProgram);

// After a TeX run that failed, the place of TeX's first error, once: the
// editor's template for its line (CCHTEXT bytes) and the file (CCHTEXT
// bytes). FALSE when there is none; then the editor gets its file alone.
BOOL TakeErrorPlace(PCSZ pszEditor, PSZ pszTemplate, PSZ pszFile);

VOID APIENTRY TermMonitorThread(ULONG ulUnused);
