// SPDX-License-Identifier: GPL-2.0-or-later
// The settings' entries in the user profile, all under the application name
// of string 303.
#pragma once

#include <os2/os2.h>

#define PRF_KEY_WINPOS "WINPOSSETTINGS1"
#define PRF_KEY_OPTIONS "OPTIONSETTINGS"
#define PRF_KEY_PROGRAMS "PROGSETTINGS"
#define PRF_KEY_EDITORS "EDSETTINGS"
// Which file TeX writes, and the programs and templates for PDF output; a
// profile without them reads as DVI.
#define PRF_KEY_OUTPUT "OUTPUTSETTINGS"
#define PRF_KEY_PDFPROGRAMS "PDFPROGSETTINGS"

// Reads an entry into the record, cbRecord bytes. A stored value of another
// size is not one the shell wrote and counts as absent; the record is then
// left as it was.
BOOL QueryRecord(PCSZ pszApp, PCSZ pszKey, PVOID pRecord, ULONG cbRecord);
