// SPDX-License-Identifier: GPL-2.0-or-later
// Profile services: the user profile, which keeps each program's settings as
// binary values under an application name and a key.
#pragma once

#include "base.h"

#define HINI_USERPROFILE ((HINI)0xFFFFFFFFUL)

// Copies the value of app and key into pBuffer, at most *pulBufferMax bytes,
// and sets *pulBufferMax to the size of the stored value, which may be larger
// than what was copied. FALSE when the entry is absent or the profile cannot
// be read.
BOOL APIENTRY PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBufferMax);

// Stores cbData bytes as the value of app and key: the entry is written whole
// or not at all. FALSE when it is not stored.
BOOL APIENTRY PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pData, ULONG cbData);
