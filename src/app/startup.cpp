/*
 * Records the file named on the command line, and creates and closes the shell's mutexes.
 */
#include "app/startup.h"

#include "app/varek.h"

#include <string.h>

VOID TakeStartupFile(int argc, char* argv[])
{
    szCurrentFile[0] = '\0';
    pszRefusedStartupFile = nullptr;
    if (argc < 2)
        return;
    // The strict comparison leaves room for the terminating zero: 79 characters are copied, 80 are
    // refused. A refused name is kept as a pointer into argv, not as a copy.
    if (strlen(argv[1]) < sizeof szCurrentFile)
        strcpy(szCurrentFile, argv[1]);
    else
        pszRefusedStartupFile = argv[1];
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
