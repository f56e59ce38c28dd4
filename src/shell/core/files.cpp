// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/files.h"

#include "core/globals.h"
#include "core/status.h"
#include "core/template.h"
#include "resources/ids.h"

#include <cstdio>
#include <cstring>

// Appends the current directory to the drive and root in pszResolved; FALSE
// when it does not fit there, or when the drive cannot be read.
static BOOL AppendCurrentDir(PSZ pszResolved)
{
    ULONG cb = CBCURRENTDIR;
    return DosQueryCurrentDir(0, (PBYTE)(pszResolved + 3), &cb) == NO_ERROR;
}

// The last "" or "/": both separate names, as in every drive path.
static PSZ LastSeparator(PSZ psz)
{
    PSZ pszLast = NULL;
    for (PSZ p = psz; *p; p++)
        if (*p == '\\' || *p == '/')
            pszLast = p;
    return pszLast;
}

// Appends "\" (unless pszResolved ends with one) and the name; RESOLVE_INVALID
// when the result would be longer than CCHTEXT - 1 characters.
static ULONG AppendName(PSZ pszResolved, PCSZ pszName)
{
    size_t cch = strlen(pszResolved);
    BOOL fSeparator = pszResolved[cch - 1] != '\\';
    if (cch + fSeparator + strlen(pszName) > CCHTEXT - 1)
        return RESOLVE_INVALID;
    if (fSeparator)
        strcat(pszResolved, "\\");
    strcat(pszResolved, pszName);
    return RESOLVE_FILE;
}

ULONG ResolveFileName(PSZ pszResolved, PSZ pszInput)
{
    ULONG ulDrive, ulDriveMap;
    PSZ pszRest = pszInput;

    if (pszInput[0] == '\0')
        return RESOLVE_DIRECTORY;

    if (pszInput[1] == ':') {
        CHAR szDir[256];
        ULONG cb = sizeof szDir;
        DosQueryCurrentDisk(&ulDrive, &ulDriveMap);
        if (DosSetDefaultDisk((UCHAR)pszInput[0] - 64) != NO_ERROR)
            return RESOLVE_INVALID;
        // Reading the drive's current directory tells whether it is ready.
        if (DosQueryCurrentDir(0, (PBYTE)szDir, &cb) != NO_ERROR) {
            DosSetDefaultDisk(ulDrive);
            return RESOLVE_INVALID;
        }
        pszRest = pszInput + 2;
    }

    DosQueryCurrentDisk(&ulDrive, &ulDriveMap);
    pszResolved[0] = (CHAR)(ulDrive + 64);
    pszResolved[1] = ':';
    pszResolved[2] = '\\';
    pszResolved[3] = '\0';
    if (pszRest[0] == '\0')
        return RESOLVE_DIRECTORY;

    PSZ pszLastSep = LastSeparator(pszRest);
    if (pszLastSep == NULL) {
        if (DosSetCurrentDir(pszRest) == NO_ERROR)
            return RESOLVE_DIRECTORY;
        if (!AppendCurrentDir(pszResolved))
            return RESOLVE_INVALID;
        return AppendName(pszResolved, pszRest);
    }

    if (pszLastSep == pszRest) {
        DosSetCurrentDir("\\");
        if (pszRest[1] == '\0')
            return RESOLVE_DIRECTORY;
        return AppendName(pszResolved, pszRest + 1);
    }

    *pszLastSep = '\0';
    PSZ pszName = pszLastSep + 1;
    if (DosSetCurrentDir(pszRest) != NO_ERROR || !AppendCurrentDir(pszResolved))
        return RESOLVE_INVALID;
    if (pszName[0] == '\0')
        return RESOLVE_DIRECTORY;
    return AppendName(pszResolved, pszName);
}

VOID ShowErrorFor(PCSZ pszWhat, ULONG idMessage)
{
    CHAR szMessage[CCHTEXT];
    CHAR szText[CCHMESSAGE];
    WinLoadString(hab, NULLHANDLE, idMessage, sizeof szMessage, szMessage);
    snprintf(szText, sizeof szText, "         %s%s", pszWhat, szMessage);
    WinMessageBox(HWND_DESKTOP, hwndFrame, szText, szCaption, 0, BOX_ERROR);
}

BOOL CheckFileExists(PCSZ pszName)
{
    ULONG ulDrive, ulDriveMap;
    PCSZ pszSearch = pszName;

    if (pszName[0] == '\0') {
        WinAlarm(HWND_DESKTOP, WA_ERROR);
        return FALSE;
    }

    // A name on a drive that does not exist is not found either: a name the
    // jobs cannot use always gets a message.
    DosQueryCurrentDisk(&ulDrive, &ulDriveMap);
    APIRET rc = NO_ERROR;
    if (pszName[1] == ':') {
        rc = DosSetDefaultDisk((UCHAR)pszName[0] - 64);
        pszSearch = pszName + 2;
    }
    if (rc == NO_ERROR) {
        HDIR hdir = HDIR_SYSTEM;
        FILEFINDBUF3 findbuf;
        ULONG cFound = 1;
        rc = DosFindFirst(pszSearch, &hdir, FILE_NORMAL, &findbuf, sizeof findbuf, &cFound, FIL_STANDARD);
        if (rc == NO_ERROR)
            DosFindClose(hdir);
        DosSetDefaultDisk(ulDrive);
    }
    if (rc == NO_ERROR)
        return TRUE;

    ShowErrorFor(pszName, IDS_FILENOTFOUND);
    return FALSE;
}

BOOL CheckNameForShell(PCSZ pszProgram, PCSZ pszFile)
{
    CHAR szDrive[CCHDRIVE], szDir[CCHDIR], szName[CCHFNAME], szExt[CCHEXT];

    // Inside double quotes a shell still expands "$", runs "`...`" and ends
    // the quotes at a '"'. A "\" separates names here, so no Linux name
    // holds one.
    SplitPath(pszProgram, szDrive, szDir, szName, szExt);
    UpperCase(szName);
    if (strcmp(szName, "LATEXMK") != 0 || !strpbrk(pszFile, "`\"$"))
        return TRUE;

    ShowErrorFor(pszFile, IDS_SHELLNAME);
    return FALSE;
}

VOID TakeTypedLinuxPath(PSZ pszName)
{
    CHAR szDrivePath[CCHTEXT];
    if (pszName[0] == '/' && DosTranslateLinuxPath(pszName, TLP_CP850, szDrivePath, sizeof szDrivePath) == NO_ERROR)
        strcpy(pszName, szDrivePath);
}

BOOL CheckSpooler(PCSZ pszParams)
{
    CHAR szWord[CCHTEXT * 4];
    BOOL fAfterOutput = FALSE;
    PCSZ p = pszParams;

    while (*p) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p)
            break;
        ULONG cch = 0;
        BOOL fQuoted = FALSE;
        for (; *p && (fQuoted || (*p != ' ' && *p != '\t')); p++) {
            if (*p == '"')
                fQuoted = !fQuoted;
            else if (cch < sizeof szWord - 1)
                szWord[cch++] = *p;
        }
        szWord[cch] = '\0';

        PCSZ pszCommand = nullptr;
        if ((szWord[0] == '!' || szWord[0] == '|') && (fAfterOutput || szWord[0] == '|'))
            pszCommand = szWord + 1;
        else if (strncmp(szWord, "-o", 2) == 0 && (szWord[2] == '!' || szWord[2] == '|'))
            pszCommand = szWord + 3;
        fAfterOutput = strcmp(szWord, "-o") == 0;
        if (!pszCommand)
            continue;

        // The command's program: its first word, looked up on PATH as the
        // shell that runs it would; a path is the user's to answer for.
        CHAR szProgram[CCHTEXT];
        while (*pszCommand == ' ')
            pszCommand++;
        size_t cchProgram = strcspn(pszCommand, " \t");
        snprintf(szProgram, sizeof szProgram, "%.*s", (int)cchProgram, pszCommand);
        CHAR szFound[CCHTEXT];
        if (!szProgram[0] || strchr(szProgram, '/')
            || DosSearchPath(SEARCH_ENVIRONMENT, "PATH", szProgram, (PBYTE)szFound, sizeof szFound)
                != ERROR_FILE_NOT_FOUND)
            return TRUE;
        CHAR szMessage[CCHTEXT];
        CHAR szText[CCHMESSAGE];
        WinLoadString(hab, NULLHANDLE, IDS_NOSPOOLER, sizeof szMessage, szMessage);
        snprintf(szText, sizeof szText, "         %.60s%.70s", szProgram, szMessage);
        WinAlarm(HWND_DESKTOP, WA_ERROR);
        WinMessageBox(HWND_DESKTOP, hwndFrame, szText, szCaption, 0, BOX_ERROR);
        return FALSE;
    }
    return TRUE;
}
