// SPDX-License-Identifier: GPL-2.0-or-later
// The pieces of start-up and shutdown that main runs in order.
#pragma once

#include <os2/os2.h>

// Answers the command line's options before PM starts, so that they need no
// display: --help and --version print on standard output and end the
// program with 0, an unknown option prints the usage on standard error and
// ends it with 2. Options may stand before or after the file; "--" ends them.
// RUN_SHELL when the shell is to run.
enum { RUN_SHELL = -1 };
int AnswerOptions(int argc, char* argv[]);

// Takes the current file from the command line: the drive path of the Linux
// path in the file argument when a drive holds it and it fits the 80-byte
// text; anything else is refused (pszRefusedStartupFile, with the reason in
// idRefusalReason), and said on standard error.
VOID TakeStartupFile(int argc, char* argv[]);
