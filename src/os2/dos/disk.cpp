// SPDX-License-Identifier: GPL-2.0-or-later
// The current drive and the current directory of each drive.

#include "base/processwide.h"
#include "dos/drives.h"

#include <os2/dos.h>
#include <os2/errors.h>

#include <cstring>

using os2::dos::Drives;

// Answers the drive calls of the OS/2 API by passing them to the one process-wide Drives object,
// which holds the state; the functions here check the caller's pointers and hand error codes
// through.
APIRET APIENTRY DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical)
{
    if (!pdisknum || !plogical)
        return ERROR_INVALID_PARAMETER;
    *pdisknum = os2::processWide<Drives>().currentDrive();
    *plogical = os2::processWide<Drives>().driveMap();
    return NO_ERROR;
}

APIRET APIENTRY DosSetDefaultDisk(ULONG disknum)
{
    return os2::processWide<Drives>().setCurrentDrive(disknum);
}

APIRET APIENTRY DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf)
{
    if (!pcbBuf || (!pBuf && *pcbBuf != 0))
        return ERROR_INVALID_PARAMETER;
    os2::Result<std::string> current = os2::processWide<Drives>().currentDirectory(disknum);
    if (!current)
        return current.error();
    const std::string& directory = *current;
    // Counts the closing zero, so even a drive's root, whose directory is the empty text, needs 1
    // byte. A null buffer with length 0 thus ends in the overflow return, which reports the size.
    ULONG needed = ULONG(directory.size() + 1);
    if (*pcbBuf < needed) {
        *pcbBuf = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memcpy(pBuf, directory.c_str(), needed);
    return NO_ERROR;
}

APIRET APIENTRY DosSetCurrentDir(PCSZ pszDir)
{
    if (!pszDir)
        return ERROR_INVALID_PARAMETER;
    return os2::processWide<Drives>().setCurrentDirectory(pszDir);
}
