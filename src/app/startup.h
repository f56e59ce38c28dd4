// The pieces of start-up and shutdown that main runs in order.
#pragma once

#include <os2/os2.h>

// Takes the current file from the command line: argv[1] when it fits the
// 80-byte text; a longer one is refused (pszRefusedStartupFile).
VOID TakeStartupFile(int argc, char* argv[]);

// The seven mutexes, created and closed in the same order.
VOID CreateMutexes(VOID);
VOID CloseMutexes(VOID);
