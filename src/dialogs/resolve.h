// Typed file names made fully qualified, and the check that a named file
// exists. Both run on the main thread.
#pragma once

#include <os2/os2.h>

// Results of ResolveFileName.
enum {
    RESOLVE_INVALID = 0, // invalid drive or path, or a name too long
    RESOLVE_DIRECTORY = 1, // a drive or directory was reached, or the input was empty
    RESOLVE_FILE = 2 // pszResolved holds a fully qualified file name
};

// Resolves pszInput against the current drive and directory into pszResolved
// (CCHTEXT bytes), moving the current drive and directory on the way. A
// directory part is cut off pszInput at its last "\". A file name has at most
// 12 characters and need not exist yet.
ULONG ResolveFileName(PSZ pszResolved, PSZ pszInput);

// TRUE when the named file exists; otherwise FALSE after telling the user (a
// beep for an empty name, nothing for a drive that does not exist, else a
// message). The current drive is the same afterwards.
BOOL CheckFileExists(PCSZ pszName);
