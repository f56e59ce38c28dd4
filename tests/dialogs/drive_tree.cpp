// SPDX-License-Identifier: GPL-2.0-or-later
#include "dialogs/drive_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

#include <os2/dos.h>

#include "core/globals.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace dialogtest {

namespace {

// Lays out small files in a scratch directory, publishes its subdirectories as drives through
// OS2_DRIVES, and reads or sets the current drive and directory through the Dos calls.
// setUpDriveTree fills tree and root, and treePath depends on root, so it has to run first.
std::optional<support::ScratchDir> tree;
fs::path root;

void touch(const fs::path& path)
{
    // An ofstream does not create missing directories, so the parents must exist before the file
    // is opened.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x\n";
}

} // namespace

void setUpDriveTree()
{
    tree.emplace("drives");
    root = tree->path();
    touch(root / "c/TEX/PAPER.TEX");
    touch(root / "c/TEX/NOTES.TXT");
    touch(root / "c/TEX/VERYLONGNAME.TEX");
    touch(root / "c/TEX/SUB/INNER.TEX");
    for (const char* name : { "E.EXE", "VI.EXE", "NANO.EXE" })
        touch(root / "c/EDITORS" / name);
    for (int i = 1; i <= 9; i++)
        touch(root / "c/EDITORS" / ("ED" + std::to_string(i) + ".EXE"));
    touch(root / "d/WORK/A.TEX");
    std::string map = "A=" + (root / "floppy").string() + ",C=" + (root / "c").string() + ",D=" + (root / "d").string();
    setenv("OS2_DRIVES", map.c_str(), 1);
}

void removeDriveTree()
{
    tree.reset();
}

std::string treePath(const std::string& relative)
{
    return (root / relative).string();
}

} // namespace dialogtest

namespace dialogtest {

std::string currentDirectory()
{
    ULONG ulDrive = 0;
    ULONG flDrives = 0;
    DosQueryCurrentDisk(&ulDrive, &flDrives);
    BYTE achDir[CCHTEXT] = {};
    ULONG cbDir = sizeof achDir;
    DosQueryCurrentDir(0, achDir, &cbDir);
    // Drive 1 is A, so drive 3 gives 3 + 64 = 67, the letter C. The queried directory comes
    // without a leading backslash, which is added here.
    return std::string(1, (char)(ulDrive + 64)) + ":\\" + (const char*)achDir;
}

void changeDirectory(const std::string& path)
{
    // Expects an upper-case letter: C is 67, and 67 - 64 gives drive 3. The drive goes first
    // because the path passed next has its "C:" cut off and so applies to the default drive.
    ASSERT_EQ(DosSetDefaultDisk((ULONG)(path[0] - 64)), 0u) << path;
    ASSERT_EQ(DosSetCurrentDir(path.c_str() + 2), 0u) << path;
}

} // namespace dialogtest
