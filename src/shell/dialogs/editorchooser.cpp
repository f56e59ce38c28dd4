// SPDX-License-Identifier: GPL-2.0-or-later
// The editor chooser. It works on a copy of the editor list, so that
// deletions and a new editor reach the settings only when the user presses
// OK.
#include "dialogs/editorchooser.h"

#include <cstring>

#include "core/files.h"
#include "core/globals.h"
#include "core/status.h"
#include "resources/ids.h"
#include "settings/settings.h"

static EditorList elWork;

static SHORT SearchEditor(HWND hwndDlg, PCSZ pszText)
{
    return SHORT1FROMMR(
        WinSendDlgItemMsg(hwndDlg, IDC_EDITOR, LM_SEARCHSTRING, MPFROM2SHORT(LSS_PREFIX, LIT_FIRST), MPFROMP(pszText)));
}

// Fills the combination box from a list, newest entry first, and selects
// the list's current editor.
static VOID FillEditorCombo(HWND hwndDlg, const EditorList* pList)
{
    WinSendDlgItemMsg(hwndDlg, IDC_EDITOR, LM_DELETEALL, MPVOID, MPVOID);
    SHORT cEntries = pList->count;
    if (cEntries == 0) {
        WinSetDlgItemText(hwndDlg, IDC_EDITOR, pList->current);
    } else {
        // Newest first: the last entry at the top.
        for (SHORT i = cEntries - 1; i >= 0; i--)
            WinSendDlgItemMsg(hwndDlg, IDC_EDITOR, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(pList->entries[i]));
        SHORT sItem = SearchEditor(hwndDlg, pList->current);
        if (sItem >= 0) {
            WinSendDlgItemMsg(hwndDlg, IDC_EDITOR, LM_SELECTITEM, MPFROMSHORT(sItem), MPFROMSHORT(TRUE));
            WinSendDlgItemMsg(hwndDlg, IDC_EDITOR, LM_SETTOPINDEX, MPFROMSHORT(sItem), MPVOID);
        }
    }
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndDlg, IDC_EDITOR));
}

static VOID RefuseEditor(HWND hwnd, ULONG idMessage)
{
    if (idMessage != 0) {
        CHAR szText[CCHTEXT];
        WinLoadString(hab, NULLHANDLE, idMessage, sizeof szText, szText);
        WinMessageBox(HWND_DESKTOP, hwnd, szText, szCaption, 0, BOX_ERROR);
    }
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDC_EDITOR));
}

// OK: an existing program becomes the current editor, and a name that no
// listed editor begins with is added to the list first.
static VOID AcceptEditor(HWND hwnd)
{
    CHAR szText[CCHTEXT];
    WinQueryDlgItemText(hwnd, IDC_EDITOR, sizeof szText, szText);
    TakeTypedLinuxPath(szText);
    WinSetDlgItemText(hwnd, IDC_EDITOR, szText);
    if (!CheckFileExists(szText)) {
        RefuseEditor(hwnd, 0);
        return;
    }
    if (SearchEditor(hwnd, szText) < 0) {
        SHORT cEntries = elWork.count;
        if (cEntries >= MAXEDITORS) {
            RefuseEditor(hwnd, IDS_MAXEDITORS);
            return;
        }
        strcpy(elWork.entries[cEntries], szText);
        elWork.count = cEntries + 1;
    }
    strcpy(elWork.current, szText);
    memcpy(&editorList, &elWork, sizeof editorList);
    WinDismissDlg(hwnd, 0);
}

// Delete: drops every entry equal to the text, case and all, and makes the
// newest remaining entry current.
static VOID DeleteEditor(HWND hwnd)
{
    CHAR szText[CCHTEXT];
    WinQueryDlgItemText(hwnd, IDC_EDITOR, sizeof szText, szText);
    SHORT cEntries = elWork.count;
    SHORT cKept = 0;
    for (SHORT i = 0; i < cEntries; i++) {
        if (strcmp(elWork.entries[i], szText) == 0)
            continue;
        if (cKept != i)
            memcpy(elWork.entries[cKept], elWork.entries[i], sizeof elWork.entries[cKept]);
        cKept++;
    }
    elWork.count = cKept;
    if (cKept > 0)
        strcpy(elWork.current, elWork.entries[cKept - 1]);
    else
        elWork.current[0] = '\0';
    FillEditorCombo(hwnd, &elWork);
}

MRESULT EXPENTRY EditorChooserDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG: {
        memcpy(&elWork, &editorList, sizeof elWork);
        // The record comes from the profile: keep the count within the
        // array and make sure each text ends.
        if (elWork.count < 0)
            elWork.count = 0;
        else if (elWork.count > MAXEDITORS)
            elWork.count = MAXEDITORS;
        for (CHAR* pszEntry : elWork.entries)
            pszEntry[CCHTEXT - 1] = '\0';
        elWork.current[CCHTEXT - 1] = '\0';
        WinSendDlgItemMsg(hwnd, IDC_EDITOR, EM_SETTEXTLIMIT, MPFROMSHORT(CCHTEXT), MPVOID);
        FillEditorCombo(hwnd, &elWork);
        AssociateDialogHelp(hwnd, mp2);
        return MRFROMSHORT(TRUE); // the focus is set
    }

    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
            AcceptEditor(hwnd);
            return MRFROMSHORT(0);
        case DID_CANCEL:
            WinDismissDlg(hwnd, 0);
            return MRFROMSHORT(0);
        case IDB_DELETEEDITOR:
            DeleteEditor(hwnd);
            return MRFROMSHORT(0);
        }
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
