// Support for the tests of an installed Varek, from `cmake --install` or
// from the Debian package: shell commands with their output, and the
// program started the way the desktop starts it.
#pragma once

#include "e2e/desktop.h"

#include <filesystem>
#include <string>

namespace installed {

struct Ran {
    int status; // the exit status, or -1 when the command did not end normally
    std::string output; // standard output and standard error
};
Ran shell(const std::string& command);

// Starts the program named by the desktop entry's Exec line, found in
// `bindir`, on `file` as a file manager does, runs the plain TeX job on it
// with TeX Live's pdftex, and ends the program with F3.
void runTexFromDesktopEntry(
    const std::filesystem::path& entry, const std::filesystem::path& bindir, const std::filesystem::path& file);

} // namespace installed
