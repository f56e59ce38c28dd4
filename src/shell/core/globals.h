// SPDX-License-Identifier: GPL-2.0-or-later
// Process-wide state of the shell, created at start-up and used by every part.
#pragma once

#include <os2/os2.h>

#define WM_JOBENDED (WM_USER + 1)
#define WM_DEFERREDINIT (WM_USER + 2)
// After a TeX run in the drop mode: a running previewer reloads its file.
#define WM_REFRESHPREVIEW (WM_USER + 3)

// The main window's timers: the pause before the previewer is started anew
// in restart mode, and one per job for the pause before its mark says it has
// ended (TID_JOBIDLE + the job's index).
enum { TID_RESTARTPREVIEWER = 1, TID_JOBIDLE = 2 };

// Every path, template and name is a text of at most CCHTEXT - 1 characters;
// messages that have a name appended are built in CCHMESSAGE bytes.
enum { CCHTEXT = 80, CCHMESSAGE = 160 };

extern HAB hab;
extern HWND hwndFrame;
// The main window's client, where commands and job ends are posted.
HWND MainClient(VOID);
extern HWND hwndHelp; // 0 when the program runs without help
extern CHAR szCaption[CCHTEXT];
extern CHAR szScratch[CCHTEXT]; // main thread only
extern CHAR szCurrentFile[CCHTEXT];

// The command-line argument, as far as CP850 can show it, when no drive
// holds it, CP850 cannot write it or its drive path is too long for
// szCurrentFile, which then stays empty; NULL otherwise. LoadSettings reports
// it as an unusable start-up file, with the message idRefusalReason (0 for
// none) that says why.
extern PCSZ pszRefusedStartupFile;
extern ULONG idRefusalReason;
