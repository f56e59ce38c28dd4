// Kernel services: semaphores, threads, memory, process information,
// drives and files, program types.
#pragma once

#include "base.h"

// Mutex semaphores.
#define SEM_IMMEDIATE_RETURN 0UL
#define SEM_INDEFINITE_WAIT ((ULONG)-1)
#define DC_SEM_SHARED 0x01

APIRET APIENTRY DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL fState);
APIRET APIENTRY DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout);
APIRET APIENTRY DosReleaseMutexSem(HMTX hmtx);
APIRET APIENTRY DosCloseMutexSem(HMTX hmtx);

// Threads.
typedef VOID(APIENTRY* PFNTHREAD)(ULONG);
#define CREATE_READY 0
#define STACK_SPARSE 0
#define STACK_COMMITTED 2

APIRET APIENTRY DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG param, ULONG flag, ULONG cbStack);
APIRET APIENTRY DosSleep(ULONG msec);

// Process information.
typedef struct _TIB2 {
    ULONG tib2_ultid;
    ULONG tib2_ulpri;
} TIB2, *PTIB2;

typedef struct _TIB {
    PVOID tib_pexchain;
    PVOID tib_pstack;
    PVOID tib_pstacklimit;
    PTIB2 tib_ptib2;
    ULONG tib_version;
    ULONG tib_ordinal;
} TIB, *PTIB;

typedef struct _PIB {
    ULONG pib_ulpid;
    ULONG pib_ulppid;
    ULONG pib_hmte;
    PCHAR pib_pchcmd;
    PCHAR pib_pchenv;
    ULONG pib_flstatus;
    ULONG pib_ultype;
} PIB, *PPIB;

APIRET APIENTRY DosGetInfoBlocks(PTIB* pptib, PPIB* pppib);

// Memory handed out by the platform (queue elements).
APIRET APIENTRY DosFreeMem(PVOID pb);
