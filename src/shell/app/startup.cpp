// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/startup.h"

#include "core/globals.h"

#include <string.h>

VOID TakeStartupFile(int argc, char* argv[])
{
    // Room for a name too long for the current file, to show it whole.
    static CHAR szRefused[CCHMESSAGE];

    szCurrentFile[0] = '\0';
    pszRefusedStartupFile = nullptr;
    if (argc < 2 || argv[1][0] == '\0')
        return;
    // A file manager or a Linux shell names the file by its Linux path.
    if (DosTranslateLinuxPath(argv[1], TLP_UTF8, szRefused, sizeof szRefused) == NO_ERROR
        && strlen(szRefused) < sizeof szCurrentFile)
        strcpy(szCurrentFile, szRefused);
    else
        pszRefusedStartupFile = szRefused;
}

VOID CreateMutexes(VOID)
{
    DosCreateMutexSem(nullptr, &hmtxFlags, 0, FALSE);
    DosCreateMutexSem(nullptr, &hmtxDispatch, 0, FALSE);
    DosCreateMutexSem(nullptr, &hmtxEdit, 0, FALSE);
    DosCreateMutexSem(nullptr, &hmtxTex, 0, FALSE);
    DosCreateMutexSem(nullptr, &hmtxPreview, 0, FALSE);
    DosCreateMutexSem(nullptr, &hmtxPrint, 0, FALSE);
    DosCreateMutexSem(nullptr, &hmtxPrescan, 0, FALSE);
}

VOID CloseMutexes(VOID)
{
    DosCloseMutexSem(hmtxFlags);
    DosCloseMutexSem(hmtxDispatch);
    DosCloseMutexSem(hmtxEdit);
    DosCloseMutexSem(hmtxTex);
    DosCloseMutexSem(hmtxPreview);
    DosCloseMutexSem(hmtxPrint);
    DosCloseMutexSem(hmtxPrescan);
}
