// SPDX-License-Identifier: GPL-2.0-or-later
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

// Only the creator reads a queue, which lives until the creator closes it or
// ends.
APIRET APIENTRY DosCreateQueue(PHQUEUE phq, ULONG priority, PCSZ pszName);
// For writing to a queue of another process; *ppid (when given) is 0, as the
// owner of a queue cannot be told here.
APIRET APIENTRY DosOpenQueue(PPID ppid, PHQUEUE phq, PCSZ pszName);
// Elements hold at most 65536 bytes; a writer waits while the queue is full.
APIRET APIENTRY DosWriteQueue(HQUEUE hq, ULONG ulRequest, ULONG cbData, PVOID pbData, ULONG ulPriority);
// Element 0 with DCWW_WAIT and no semaphore: the first element, waiting for
// one as long as it takes. Several threads may wait at once; each element goes
// to one of them. A queue closed under a waiting reader fails the read with
// ERROR_QUE_INVALID_HANDLE. The data is freed with DosFreeMem.
APIRET APIENTRY DosReadQueue(HQUEUE hq, PREQUESTDATA pRequest, PULONG pcbData, PPVOID ppbuf, ULONG ulElement,
    BOOL fWait, PBYTE ppriority, HEV hsem);
APIRET APIENTRY DosCloseQueue(HQUEUE hq);
