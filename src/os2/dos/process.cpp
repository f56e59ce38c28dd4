// SPDX-License-Identifier: GPL-2.0-or-later
// Process and thread information blocks.

#include "dos/thread.h"

#include <os2/dos.h>
#include <os2/errors.h>

#include <unistd.h>

namespace {

// Each thread sees its own blocks; their fields do not change while it runs.
struct ThreadBlocks {
    TIB2 tib2 {};
    TIB tib {};

    ThreadBlocks()
    {
        tib2.tib2_ultid = os2::dos::currentThreadId();
        tib.tib_ptib2 = &tib2;
        tib.tib_ordinal = tib2.tib2_ultid;
    }
};

} // namespace

APIRET APIENTRY DosGetInfoBlocks(PTIB* pptib, PPIB* pppib)
{
    thread_local ThreadBlocks thread;
    // Per thread too, so that a caller that writes into its block disturbs no
    // other thread; the process id is read afresh after a fork.
    thread_local PIB process {};
    process.pib_ulpid = ULONG(getpid());
    process.pib_ulppid = ULONG(getppid());
    if (pptib)
        *pptib = &thread.tib;
    if (pppib)
        *pppib = &process;
    return NO_ERROR;
}
