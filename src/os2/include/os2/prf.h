// SPDX-License-Identifier: GPL-2.0-or-later
// Profile services: the user profile, which keeps each program's settings as
// binary values under an application name and a key.
#pragma once

#include "base.h"

#define HINI_USERPROFILE ((HINI)0xFFFFFFFFUL)

// Errors of WinGetLastError after a profile call that failed: the entry is
// absent; the profile is locked by another program; it cannot be read (or
// written) for another reason, which is also written once to standard error.
#define PMERR_PROFILE_NO_ENTRY 0x1101
#define PMERR_PROFILE_LOCKED 0x1102
#define PMERR_PROFILE_UNREADABLE 0x1103

typedef struct _PRFPROFILE {
    ULONG cchUserName;
    PSZ pszUserName;
    ULONG cchSysName;
    PSZ pszSysName;
} PRFPROFILE;
typedef PRFPROFILE* PPRFPROFILE;

// Copies the value of app and key into pBuffer, at most *pulBufferMax bytes,
// and sets *pulBufferMax to the size of the stored value, which may be larger
// than what was copied. FALSE when the entry is absent or the profile cannot
// be read; WinGetLastError says which.
BOOL APIENTRY PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBufferMax);

// Stores cbData bytes as the value of app and key: the entry is written whole
// or not at all. FALSE when it is not stored.
BOOL APIENTRY PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pData, ULONG cbData);

// The file names of the user profile (as a drive path where a drive holds
// it) and of the system profile (none: empty): each copied into its buffer
// of the given size, the sizes set to the lengths with the NUL. With both
// sizes 0 only the sizes are set. FALSE when a buffer is too small.
BOOL APIENTRY PrfQueryProfile(HAB hab, PPRFPROFILE pPrfProfile);
