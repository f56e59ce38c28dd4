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

JobSlot jobEdit = { 0, 0, "", "", "" };
JobSlot jobTex = { 0, 0, "", "", "" };
JobSlot jobPreview = { 0, 0, "", "", "" };
JobSlot jobPrint = { 0, 0, "", "", "" };
JobSlot jobPrescan = { 0, 0, "", "", "" };

HWND MainClient(VOID)
{
    return WinWindowFromID(hwndFrame, FID_CLIENT);
}
