// SPDX-License-Identifier: GPL-2.0-or-later
// The drive path of a Linux path, for tests that hand the shell file names.
#pragma once

#include "dos/drivepath.h"

#include <os2/errors.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

inline std::string drivePath(const std::filesystem::path& linux)
{
    os2::Result<std::string> path = os2::dos::toDrivePath(linux.string());
    EXPECT_EQ(os2::rcOf(path), NO_ERROR) << linux;
    return path ? *path : std::string();
}
