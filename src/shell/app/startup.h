// SPDX-License-Identifier: GPL-2.0-or-later
// The pieces of start-up and shutdown that main runs in order.
#pragma once

#include <os2/os2.h>

// Takes the current file from the command line: the drive path of the Linux
// path in argv[1] when a drive holds it and it fits the 80-byte text;
// anything else is refused (pszRefusedStartupFile).
VOID TakeStartupFile(int argc, char* argv[]);

// The seven mutexes, created and closed in the same order.
VOID CreateMutexes(VOID);
VOID CloseMutexes(VOID);
