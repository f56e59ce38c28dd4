// SPDX-License-Identifier: GPL-2.0-or-later
// The drive map: drive letters standing for Linux directories, each drive
// with its own current directory, and the current drive. The process's real
// working directory follows the current drive's current directory, so that
// programs it starts begin there.
//
// OS2_DRIVES sets the map ("C=/,D=/media/cdrom"); without it C: is "/" and
// H: is $HOME. At first use the current drive is the one whose directory holds
// the working directory most closely, with the rest of the path as its
// current directory.
#pragma once

#include "base/result.h"
#include "dos/drivepath.h"

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os2::dos {

class Drives {
public:
    // Reads OS2_DRIVES, HOME and the working directory again; for tests that
    // set them after start.
    void reconfigure();

    ULONG currentDrive();
    ULONG driveMap(); // bit 0 = A
    APIRET setCurrentDrive(ULONG drive);
    Result<std::string> currentDirectory(ULONG drive); // drive 0: the current one
    APIRET setCurrentDirectory(std::string_view drivePath);

    Result<DrivePath> resolve(std::string_view drivePath);
    Result<std::string> toDrivePath(std::string_view linuxPath);

private:
    struct Drive {
        std::string root; // Linux directory, no trailing "/" but for "/"
        std::vector<std::string> current; // CP850 names below the root
    };

    void configure();
    void ensureConfigured();
    Result<DrivePath> resolveLocked(std::string_view drivePath);
    Result<std::string> toDrivePathLocked(std::string_view linuxPath);
    bool followCurrentDirectory(); // whether the working directory is there now
    Drive* drive(ULONG number);

    std::mutex mutex_;
    bool configured_ = false;
    std::array<std::optional<Drive>, 26> drives_;
    ULONG current_ = 0;
};

} // namespace os2::dos
