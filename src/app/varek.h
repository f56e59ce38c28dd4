// Process-wide state of the shell, created at start-up and used by every part.
#pragma once

#include <os2/os2.h>

#define WM_JOBENDED (WM_USER + 1)
#define WM_DEFERREDINIT (WM_USER + 2)

// Every path, template and name is a text of at most CCHTEXT - 1 characters;
// messages that have a name appended are built in CCHMESSAGE bytes.
enum { CCHTEXT = 80, CCHMESSAGE = 160 };

extern HAB hab;
extern HWND hwndFrame;
extern HWND hwndHelp;  // 0 when the program runs without help
extern CHAR szCaption[CCHTEXT];
extern CHAR szScratch[CCHTEXT];  // main thread only
extern CHAR szCurrentFile[CCHTEXT];

extern HMTX hmtxFlags;
extern HMTX hmtxDispatch;
extern HMTX hmtxEdit;
extern HMTX hmtxTex;
extern HMTX hmtxPreview;
extern HMTX hmtxPrint;
extern HMTX hmtxPrescan;

extern HQUEUE hqTerm;  // the termination queue, 0 until created; guarded by hmtxFlags
