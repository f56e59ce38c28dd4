// SPDX-License-Identifier: GPL-2.0-or-later
// The profile an end-to-end test hands the program: written through the
// platform's profile, as the shell's Save settings writes it.
#pragma once

#include "settings/profile.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace e2e {

// USER_INI names the file from then on, for this process and the program.
inline void writeProfile(
    const std::filesystem::path& ini, const ProgramSettings& programs, const OptionSettings& options)
{
    setenv("USER_INI", ini.c_str(), 1);
    ASSERT_TRUE(PrfWriteProfileData(
        HINI_USERPROFILE, "VAREK", PRF_KEY_PROGRAMS, const_cast<ProgramSettings*>(&programs), sizeof programs));
    ASSERT_TRUE(PrfWriteProfileData(
        HINI_USERPROFILE, "VAREK", PRF_KEY_OPTIONS, const_cast<OptionSettings*>(&options), sizeof options));
}

} // namespace e2e
