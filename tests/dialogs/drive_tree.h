// SPDX-License-Identifier: GPL-2.0-or-later
// A temporary directory tree mapped to drives for the tests of the choosers:
//   A:  a directory that does not exist (a drive without a disk)
//   C:  \TEX\PAPER.TEX, \TEX\NOTES.TXT, \TEX\VERYLONGNAME.TEX, \TEX\SUB\INNER.TEX,
//       \EDITORS\E.EXE, \EDITORS\VI.EXE, \EDITORS\NANO.EXE, \EDITORS\ED1.EXE ... ED9.EXE
//   D:  \WORK\A.TEX
// The map is set up before the first kernel call of the test program.
#pragma once

#include <string>

namespace dialogtest {

void setUpDriveTree();
void removeDriveTree();

// The Linux path of a drive path's directory in the tree, for checks.
std::string treePath(const std::string& relative);

} // namespace dialogtest

namespace dialogtest {

// The current drive and directory, as "C:\TEX" (or "C:\" at a root).
std::string currentDirectory();
// Makes a drive and directory current: "C:\TEX".
void changeDirectory(const std::string& path);

} // namespace dialogtest
