// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/globals.h"

HAB hab;
HWND hwndFrame;
HWND hwndHelp;
CHAR szCaption[CCHTEXT];
CHAR szScratch[CCHTEXT];
CHAR szCurrentFile[CCHTEXT];
PCSZ pszRefusedStartupFile;
ULONG idRefusalReason;

HMTX hmtxFlags;
HMTX hmtxDispatch;
HMTX hmtxEdit;
HMTX hmtxTex;
HMTX hmtxPreview;
HMTX hmtxPrint;
HMTX hmtxPrescan;

HQUEUE hqTerm;

JobSlot jobEdit = { JOB_EDIT, 0, 0, 0, "", "", "" };
JobSlot jobTex = { JOB_TEX, 0, 0, 0, "", "", "" };
JobSlot jobPreview = { JOB_PREVIEW, 0, 0, 0, "", "", "" };
JobSlot jobPrint = { JOB_PRINT, 0, 0, 0, "", "", "" };
JobSlot jobPrescan = { JOB_PRESCAN, 0, 0, 0, "", "", "" };

HWND MainClient(VOID)
{
    return WinWindowFromID(hwndFrame, FID_CLIENT);
}
