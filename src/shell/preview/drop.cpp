// SPDX-License-Identifier: GPL-2.0-or-later
// Finding the frame window of a session the shell started, through the
// switch list, and the simulated drop of a file onto such a window, whose
// DRAGINFO lives until the receiver ends the conversation.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/globals.h"
#include "core/status.h"
#include "core/template.h"
#include "preview/preview.h"

#define MODULE "vareku" // the module name its error boxes show

namespace {

// The DRAGINFO of the latest drop; a new drop overwrites it.
PDRAGINFO outstandingDrop = nullptr;
// Drops whose conversation has not ended. The platform ends them in the
// order they were posted, so the end that leaves none is the latest drop's.
ULONG cDropsPending = 0;

} // namespace

// Room for the switch list of a busy desktop: one query fills it, so the
// lookup lists the desktop once. Only a fuller list is counted first.
const ULONG CSWENTRIESFIRST = 64;

HWND FindSessionWindow(USHORT idSession)
{
    ULONG cRoom = CSWENTRIESFIRST;
    ULONG cEntries;
    ULONG cbBlock;
    PSWBLOCK pswblk;
    PSWENTRY pEntries;
    HWND hwnd = NULLHANDLE;

    if (idSession == 0)
        return NULLHANDLE;
    for (;;) {
        cbBlock = cRoom * sizeof(SWENTRY) + sizeof(ULONG);
        pswblk = (PSWBLOCK)malloc(cbBlock);
        if (!pswblk) {
            REPORT(100);
            return NULLHANDLE;
        }
        cEntries = WinQuerySwitchList(hab, pswblk, cbBlock);
        if (cEntries < cRoom)
            break;
        free(pswblk);
        cRoom = WinQuerySwitchList(hab, nullptr, 0) + CSWENTRIESFIRST;
    }
    pEntries = pswblk->aswentry;
    for (ULONG i = 0; i < cEntries; i++) {
        if (pEntries[i].swctl.idSession == (ULONG)idSession) {
            hwnd = pEntries[i].swctl.hwnd;
            break;
        }
    }
    free(pswblk);
    return hwnd;
}

BOOL ReloadPreviewByDrop(USHORT idSession, PCSZ pszDviFile)
{
    HWND hwnd = FindSessionWindow(idSession);

    return hwnd && DropFileOnWindow(pszDviFile, hwnd);
}

BOOL DropFileOnWindow(PCSZ pszDviFile, HWND hwndPreviewerFrame)
{
    CHAR szDrive[CCHDRIVE];
    CHAR szDir[CCHDIR];
    CHAR szName[CCHFNAME];
    CHAR szExt[CCHEXT];
    CHAR szContainer[CCHDRIVE + CCHDIR];
    CHAR szSource[CCHFNAME + CCHEXT];
    DRAGITEM dragitem;
    HSTR hstrType, hstrRMF, hstrContainer, hstrSource;

    outstandingDrop = DrgAllocDraginfo(1);
    if (!outstandingDrop) {
        REPORT(LOUSHORT(WinGetLastError(hab)));
        return FALSE;
    }

    SplitPath(pszDviFile, szDrive, szDir, szName, szExt);
    snprintf(szContainer, sizeof szContainer, "%s%s", szDrive, szDir);
    for (PCHAR p = szContainer; *p; p++)
        if (*p == '/')
            *p = '\\';
    snprintf(szSource, sizeof szSource, "%s%s", szName, szExt);

    hstrType = DrgAddStrHandle("Unknown");
    hstrRMF = DrgAddStrHandle("<DRM_OS2FILE,DRF_UNKNOWN>");
    hstrContainer = DrgAddStrHandle(szContainer);
    hstrSource = DrgAddStrHandle(szSource);

    dragitem.hwndItem = MainClient();
    dragitem.ulItemID = 1;
    dragitem.hstrType = hstrType;
    dragitem.hstrRMF = hstrRMF;
    dragitem.hstrContainerName = hstrContainer;
    dragitem.hstrSourceName = hstrSource;
    dragitem.hstrTargetName = hstrSource;
    dragitem.cxOffset = 0;
    dragitem.cyOffset = 0;
    dragitem.fsControl
        = (szDrive[0] == 'A' || szDrive[0] == 'B' || szDrive[0] == 'a' || szDrive[0] == 'b') ? DC_REMOVEABLEMEDIA : 0;
    dragitem.fsSupportedOps = DO_COPYABLE | DO_MOVEABLE;
    DrgSetDragitem(outstandingDrop, &dragitem, sizeof dragitem, 0);
    outstandingDrop->usOperation = DO_DEFAULT;

    if (!WinPostMsg(WinWindowFromID(hwndPreviewerFrame, FID_CLIENT), DM_DROP, MPFROMP(outstandingDrop), MPVOID))
        return FALSE;
    cDropsPending++;
    return TRUE;
}

BOOL EndDropConversation(HAB habAnchor, HWND, MPARAM, MPARAM mp2)
{
    if (outstandingDrop && !DrgFreeDraginfo(outstandingDrop))
        REPORT(LOUSHORT(WinGetLastError(habAnchor)));
    outstandingDrop = nullptr;
    if (cDropsPending)
        cDropsPending--;
    return cDropsPending == 0 && (LONGFROMMP(mp2) & DMFL_TARGETFAIL);
}
