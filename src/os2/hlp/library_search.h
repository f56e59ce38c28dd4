// SPDX-License-Identifier: GPL-2.0-or-later
// Where a help library is looked for: each directory named in HELP (a list
// separated by ':'), then the executable's own directory, then the data
// directory beside it (../share/varek from an installed bin directory), then
// the data directory of the installation the program was built for.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace os2::hlp {

std::vector<std::filesystem::path> librarySearchPath();

// The first file called name in the directories, in their order; a name is
// matched without regard to case when no file has it exactly. Names with a
// directory part are not looked for.
std::optional<std::filesystem::path> findLibrary(std::string_view name, const std::vector<std::filesystem::path>& dirs);

} // namespace os2::hlp
