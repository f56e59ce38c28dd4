// SPDX-License-Identifier: GPL-2.0-or-later
// The file chooser. It moves through drives and directories by changing the
// process's current drive and directory, so the next opening, and every tool
// started afterwards, starts from where the user left it.
#include "dialogs/filechooser.h"

#include <cstring>

#include "core/files.h"
#include "core/globals.h"
#include "core/status.h"
#include "resources/ids.h"

// The directory shown and, after a resolution, the new fully qualified name.
static CHAR szPath[CCHTEXT];
// The name taken from the entry field or from a list.
static CHAR szSelection[CCHTEXT];

// A drive entry: the letter goes into the third character. The leading
// blank sorts every drive entry before every directory name.
static const CHAR szDriveEntry[] = " [ :]";

// Names go into a list a batch at a time: a directory of many thousand
// files fills its list in a few sorted insertions, not one for every name.
#define CNAMESINBATCH 1024
#define CBNAMESINBATCH 65536

typedef struct _NAMEBATCH {
    ULONG cNames;
    ULONG cbUsed;
    PCSZ apszNames[CNAMESINBATCH];
    CHAR achNames[CBNAMESINBATCH];
} NAMEBATCH;

static NAMEBATCH batch;

static VOID InsertBatch(HWND hwndList)
{
    if (batch.cNames > 0) {
        LBOXINFO info = { LIT_SORTASCENDING, batch.cNames, 0, 0 };
        WinSendMsg(hwndList, LM_INSERTMULTITEMS, MPFROMP(&info), MPFROMP(batch.apszNames));
    }
    batch.cNames = 0;
    batch.cbUsed = 0;
}

static VOID AddToBatch(HWND hwndList, PCSZ pszName)
{
    ULONG cb = (ULONG)strlen(pszName) + 1;
    if (batch.cNames == CNAMESINBATCH || batch.cbUsed + cb > CBNAMESINBATCH)
        InsertBatch(hwndList);
    PSZ pszCopy = batch.achNames + batch.cbUsed;
    memcpy(pszCopy, pszName, cb);
    batch.apszNames[batch.cNames++] = pszCopy;
    batch.cbUsed += cb;
}

// The lists show names only: the search need not look up every entry for
// the sizes and times that a full description holds.
static VOID SearchCurrentDirectory(HWND hwndList, ULONG flAttribute, BOOL fDirectoriesOnly)
{
    HDIR hdir = HDIR_SYSTEM;
    FILEFINDBUF3 ffb;
    ULONG cFound = 1;
    APIRET rc = DosFindFirst("*.*", &hdir, flAttribute, &ffb, sizeof ffb, &cFound, FIL_NAMESONLY);
    if (rc != NO_ERROR)
        return;
    while (rc == NO_ERROR) {
        BOOL fDirectory = (ffb.attrFile & FILE_DIRECTORY) != 0;
        if (!fDirectoriesOnly || (fDirectory && strcmp(ffb.achName, ".") != 0))
            AddToBatch(hwndList, ffb.achName);
        cFound = 1;
        rc = DosFindNext(hdir, &ffb, sizeof ffb, &cFound);
    }
    DosFindClose(hdir);
    InsertBatch(hwndList);
}

USHORT FillDirectoryList(HWND hwndDlg, PSZ pszPath)
{
    ULONG ulDrive = 0;
    ULONG flDrives = 0;
    DosQueryCurrentDisk(&ulDrive, &flDrives);

    // The directory is read into a buffer of its own, so that a drive that
    // cannot be read leaves the path buffer as it was.
    CHAR szDir[CCHTEXT];
    szDir[0] = (CHAR)(ulDrive + 64);
    szDir[1] = ':';
    szDir[2] = '\\';
    szDir[3] = '\0';
    ULONG cbDir = CBCURRENTDIR;
    if (DosQueryCurrentDir(0, (PBYTE)szDir + 3, &cbDir) != NO_ERROR)
        return 1;
    strcpy(pszPath, szDir);
    WinSetDlgItemText(hwndDlg, IDT_DIRECTORY, pszPath);

    HWND hwndList = WinWindowFromID(hwndDlg, IDL_DIRECTORIES);
    WinSendMsg(hwndList, LM_DELETEALL, MPVOID, MPVOID);
    for (ULONG i = 0; i < 26; i++) {
        if (flDrives & (1UL << i)) {
            CHAR szEntry[sizeof szDriveEntry];
            strcpy(szEntry, szDriveEntry);
            szEntry[2] = (CHAR)('A' + i);
            WinSendMsg(hwndList, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(szEntry));
        }
    }
    // Only directories: other entries are left out by their type alone.
    SearchCurrentDirectory(
        hwndList, MUST_HAVE_DIRECTORY | FILE_DIRECTORY | FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY, TRUE);
    return 0;
}

VOID FillFileList(HWND hwndDlg)
{
    HWND hwndList = WinWindowFromID(hwndDlg, IDL_FILES);
    WinSendMsg(hwndList, LM_DELETEALL, MPVOID, MPVOID);
    SearchCurrentDirectory(hwndList, FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY, FALSE);
}

static VOID ShowInvalidPath(HWND hwnd)
{
    CHAR szText[CCHTEXT];
    WinLoadString(hab, NULLHANDLE, IDS_INVALIDPATH, sizeof szText, szText);
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    WinMessageBox(HWND_DESKTOP, hwnd, szText, szCaption, 0, BOX_ERROR);
}

// Where the lists are: the drive and the directory they show, so that a
// move they cannot follow is taken back whole.
struct Shown {
    ULONG ulDrive;
    CHAR szDir[CCHTEXT];
};

static Shown WhereShown(VOID)
{
    Shown shown;
    ULONG flDrives = 0;
    DosQueryCurrentDisk(&shown.ulDrive, &flDrives);
    strcpy(shown.szDir, szPath);
    return shown;
}

// Fills the lists for the current drive and directory. One that cannot be
// read, or is too deep to name a file in, is left again for the one the
// lists showed: FALSE then.
static BOOL ShowCurrentDirectory(HWND hwnd, const Shown& shown)
{
    if (FillDirectoryList(hwnd, szPath) == 0) {
        FillFileList(hwnd);
        return TRUE;
    }
    DosSetDefaultDisk(shown.ulDrive);
    DosSetCurrentDir(shown.szDir);
    strcpy(szPath, shown.szDir);
    return FALSE;
}

// Takes the selection buffer as the user's answer: a file ends the dialog,
// a drive or directory is moved to, anything else is refused.
static VOID AcceptSelection(HWND hwnd)
{
    Shown shown = WhereShown();
    switch (ResolveFileName(szPath, szSelection)) {
    case RESOLVE_INVALID:
        ShowCurrentDirectory(hwnd, shown);
        ShowInvalidPath(hwnd);
        break;
    case RESOLVE_DIRECTORY:
        if (!ShowCurrentDirectory(hwnd, shown)) {
            ShowInvalidPath(hwnd);
            break;
        }
        WinSetDlgItemText(hwnd, IDE_FILENAME, "");
        break;
    case RESOLVE_FILE:
        strcpy(szCurrentFile, szPath);
        WinDismissDlg(hwnd, 1);
        break;
    }
}

// Opens the subdirectory, "..", or drive entry in the selection buffer. One
// that cannot be entered or shown is left again, and the lists stay; a
// directory is refused with a message, a drive without a disk silently.
static VOID OpenDirectoryEntry(HWND hwnd)
{
    Shown shown = WhereShown();
    BOOL fDrive = szSelection[0] == ' ';
    APIRET rc = fDrive ? DosSetDefaultDisk((ULONG)(UCHAR)szSelection[2] - 64) : DosSetCurrentDir(szSelection);
    if (rc == NO_ERROR && ShowCurrentDirectory(hwnd, shown)) {
        WinSetDlgItemText(hwnd, IDE_FILENAME, "");
        return;
    }
    if (!fDrive)
        ShowInvalidPath(hwnd);
}

MRESULT EXPENTRY FileChooserDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG: {
        FillDirectoryList(hwnd, szPath);
        FillFileList(hwnd);
        WinSendDlgItemMsg(hwnd, IDE_FILENAME, EM_SETTEXTLIMIT, MPFROMSHORT(CCHTEXT), MPVOID);
        WinSetDlgItemText(hwnd, IDE_FILENAME, szCurrentFile);
        AssociateDialogHelp(hwnd, mp2);
        return MRFROMSHORT(FALSE);
    }

    case WM_CONTROL: {
        USHORT id = SHORT1FROMMP(mp1);
        USHORT usNotify = SHORT2FROMMP(mp1);
        if (id != IDL_FILES && id != IDL_DIRECTORIES)
            break;
        // A directory may hold more names than OS/2's 32,767 items.
        LONG lItem = (LONG)LONGFROMMR(WinSendDlgItemMsg(hwnd, id, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID));
        szSelection[0] = '\0';
        if (lItem != LIT_NONE)
            WinSendDlgItemMsg(
                hwnd, id, LM_QUERYITEMTEXT, MPFROMITEMINDEX(lItem, sizeof szSelection), MPFROMP(szSelection));
        if (id == IDL_FILES) {
            if (usNotify == LN_SELECT)
                WinSetDlgItemText(hwnd, IDE_FILENAME, szSelection);
            else if (usNotify == LN_ENTER && szSelection[0] != '\0')
                AcceptSelection(hwnd);
        } else if (usNotify == LN_ENTER && szSelection[0] != '\0') {
            OpenDirectoryEntry(hwnd);
        }
        return MRFROMSHORT(0);
    }

    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
            WinQueryDlgItemText(hwnd, IDE_FILENAME, sizeof szSelection, szSelection);
            AcceptSelection(hwnd);
            return MRFROMSHORT(0);
        case DID_CANCEL:
            WinDismissDlg(hwnd, 0);
            return MRFROMSHORT(0);
        }
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
