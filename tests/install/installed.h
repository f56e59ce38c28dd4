// SPDX-License-Identifier: GPL-2.0-or-later
// Support for the tests of an installed Varek, from `cmake --install` or
// from the Debian package: shell commands with their output, and the
// program started the way the desktop starts it.
#pragma once

#include "e2e/varek.h"

#include <filesystem>
#include <string>

namespace installed {

struct Ran {
    int status; // the exit status, or -1 when the command did not end normally
    std::string output; // standard output and standard error
};
Ran shell(const std::string& command);

// Writes TeX Live's settings with the set-up command in `bindir`, starts the
// program named by the desktop entry's Exec line, found there too, on a
// LaTeX file in `documents` whose name holds a blank, given by its Linux path
// as a file manager gives it, runs TeX on it and ends the program with F3.
void runTexFromDesktopEntry(
    const std::filesystem::path& entry, const std::filesystem::path& bindir, const std::filesystem::path& documents);

} // namespace installed
