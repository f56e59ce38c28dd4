// SPDX-License-Identifier: GPL-2.0-or-later
// Typed file names made fully qualified, and the check that a named file
// exists. Both run on the main thread.
#pragma once

#include <os2/os2.h>

#include "core/globals.h"

// The room for the current directory in a fully qualified name: what the
// 80-byte name leaves after the drive, its colon and the root's "\". The file
// chooser shows no directory that does not fit it.
enum { CBCURRENTDIR = CCHTEXT - 3 };

// Results of ResolveFileName.
enum {
    RESOLVE_INVALID = 0, // invalid drive or path, or a name too long
    RESOLVE_DIRECTORY = 1, // a drive or directory was reached, or the input was empty
    RESOLVE_FILE = 2 // pszResolved holds a fully qualified file name
};

// Resolves pszInput against the current drive and directory into pszResolved
// (CCHTEXT bytes), moving the current drive and directory on the way. A
// directory part is cut off pszInput at its last "\" or "/". A file name
// need not exist yet; the whole name must fit CCHTEXT - 1 characters.
ULONG ResolveFileName(PSZ pszResolved, PSZ pszInput);

// An error box: what is wrong, a name or a command, followed by the message
// of the string table that says why.
VOID ShowErrorFor(PCSZ pszWhat, ULONG idMessage);

// TRUE when the named file exists; otherwise FALSE after telling the user (a
// beep for an empty name, else a message, also for a drive that does not
// exist). The current drive is the same afterwards.
BOOL CheckFileExists(PCSZ pszName);

// FALSE, after telling the user, when the program would hand the file name
// to a shell that could run what the name holds: latexmk runs its programs
// through "sh -c" with each name in double quotes.
BOOL CheckNameForShell(PCSZ pszProgram, PCSZ pszFile);

// The program a print template hands the printer's output to, as dvips's
// "-o !lpr" and pdftops's "|lpr" name it (pszParams expanded, split as a
// session splits it): TRUE when there is none or PATH holds it; otherwise
// FALSE after naming it in a message.
BOOL CheckSpooler(PCSZ pszParams);

// A Linux path typed where a program is asked for ("/usr/bin/pdftex") becomes
// its drive path when a drive holds it; anything else stays as typed.
VOID TakeTypedLinuxPath(PSZ pszName);
