// SPDX-License-Identifier: GPL-2.0-or-later
// The previewer coupling: the preview update modes with their menu items,
// the hooks the main window calls when TeX starts and ends, the reload of a
// running previewer, and the lookup of a session's window and the simulated
// drop (drop.cpp).
#pragma once

#include <os2/os2.h>

#include "core/globals.h"

// 1 when the configured previewer is DVIPM (its path contains "DVIPM.EXE",
// or its file name is DVIPM); every previewer hook is keyed on it. Main
// thread only.
extern USHORT previewerIsDvipm;

// Who runs the previewer check: the deferred initialisation leaves the menu
// items as the stored options set them, the program-file dialog enables them.
enum { CHECK_AT_STARTUP = 0, CHECK_AFTER_PROGRAMS = 1 };

VOID CheckPreviewerIsDvipm(USHORT usCaller);

// Commands 223 "by Drag&Drop", 222 "by restart" and 221 "min/max Previewer".
MRESULT PreviewOptionCommand(USHORT usCommand);

// Called with hmtxDispatch held, after TeX was started; idPreviewer is the
// Preview job's session, 0 for none.
VOID MinimizePreviewerForTeX(USHORT idPreviewer);
// The first step when the TeX job has ended, whatever its result.
VOID RestorePreviewerAfterTeX(USHORT idPreviewer);
// When TeX ended with result 0 or 1: WM_REFRESHPREVIEW or, in restart mode,
// a plain Preview command, posted to the client.
// In restart mode, while the stopped previewer's end is still to come, the
// Preview command waits for the main window's timer TID_RESTARTPREVIEWER.
VOID TriggerPreviewRefresh(BOOL fPreviewerRunning);
// The restart mode's Preview command, once the timer has fired.
VOID RestartPreviewer(VOID);
// The drop refresh request: makes the previewer's session, which runs, reload
// the DVI file beside the TeX job's file (pszTexFile, CCHTEXT bytes), and
// marks it by whether it was given the file.
VOID ReloadPreview(USHORT idSession, PCSZ pszTexFile);

// drop.cpp
HWND FindSessionWindow(USHORT idSession);
// Both TRUE when the drop was posted.
BOOL ReloadPreviewByDrop(USHORT idSession, PCSZ pszDviFile);
BOOL DropFileOnWindow(PCSZ pszDviFile, HWND hwndPreviewerFrame);
// DM_ENDCONVERSATION to the main client: frees the latest drop's DRAGINFO.
// TRUE when the previewer did not take the latest drop, refused or not
// answered in time, and so shows the old pages.
BOOL EndDropConversation(HAB habAnchor, HWND hwnd, MPARAM mp1, MPARAM mp2);
