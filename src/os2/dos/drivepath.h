// SPDX-License-Identifier: GPL-2.0-or-later
// Drive paths and Linux paths.
//
// A drive path is a CP850 text such as "C:\DOCS\PAPER.TEX": an optional drive
// letter with its colon, then names separated by "\" or "/"; without a drive
// it belongs to the current drive, and without a leading separator it starts
// at the drive's current directory. Directories are found without regard to
// case; a last name that does not exist yet is kept as typed.
#pragma once

#include "base/result.h"

#include <os2/base.h>

#include <string>
#include <string_view>
#include <vector>

namespace os2::dos {

struct DrivePath {
    ULONG drive = 0; // 1 = A ... 26 = Z
    std::vector<std::string> names; // CP850, below the drive's root, as stored
    std::string linuxPath; // UTF-8
    bool exists = false; // whether the last name exists (the root always does)
};

// ERROR_INVALID_DRIVE for a drive that is not mapped, ERROR_NOT_READY for a
// drive whose directory does not exist, ERROR_PATH_NOT_FOUND when a directory
// on the way does not exist or ".." would leave the drive's root.
Result<DrivePath> resolveDrivePath(std::string_view drivePath);

// The Linux path (UTF-8) of a drive path (CP850).
Result<std::string> toLinuxPath(std::string_view drivePath);

// The drive path (CP850, for example "H:\Docs\paper.tex") of an absolute Linux
// path, on the drive whose directory holds it most closely:
// ERROR_PATH_NOT_FOUND when no drive holds it, ERROR_INVALID_NAME when a name
// on the way cannot be written in CP850.
Result<std::string> toDrivePath(std::string_view linuxPath);

} // namespace os2::dos
