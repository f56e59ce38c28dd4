// Named queues: a process creates a queue and reads its elements; other
// processes open it by name and write to it.
#pragma once

#include "base.h"

typedef LHANDLE HEV;

// Element order of DosCreateQueue; only first in, first out, without address
// conversion.
#define QUE_FIFO 0UL

// DosReadQueue waits until an element arrives.
#define DCWW_WAIT 0UL

// What the writer of an element left with it.
typedef struct _REQUESTDATA {
    PID pid;
    ULONG ulData;
} REQUESTDATA, *PREQUESTDATA;

APIRET APIENTRY DosCreateQueue(PHQUEUE phq, ULONG priority, PCSZ pszName);
APIRET APIENTRY DosOpenQueue(PPID ppid, PHQUEUE phq, PCSZ pszName);
APIRET APIENTRY DosWriteQueue(HQUEUE hq, ULONG ulRequest, ULONG cbData, PVOID pbData, ULONG ulPriority);
APIRET APIENTRY DosReadQueue(HQUEUE hq, PREQUESTDATA pRequest, PULONG pcbData, PPVOID ppbuf, ULONG ulElement,
    BOOL fWait, PBYTE ppriority, HEV hsem);
APIRET APIENTRY DosCloseQueue(HQUEUE hq);
