// SPDX-License-Identifier: GPL-2.0-or-later
#include "base/processwide.h"
#include "dos/drivepath.h"
#include "dos/drivetree.h"
#include "dos/names.h"
#include "support/scratch.h"

#include <os2/dos.h>
#include <os2/errors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

namespace {

// Checks how drive letters map onto Linux directories, through the Dos calls for drives and search
// paths and through the functions that translate paths and look names up. Each test builds its own
// directory tree first, then changes drives, directories or files and reads the outcome back,
// often both as the Dos view (currentDisk, currentDir) and as the real working directory. The
// drive table, the working directory and the environment belong to the whole process, so the steps
// inside a test depend on those before them.
std::string currentDir(ULONG drive = 0, APIRET* rc = nullptr)
{
    BYTE buf[256];
    // Goes in as the size of the buffer; the call may write the size it needs back into it.
    ULONG cb = sizeof buf;
    APIRET r = DosQueryCurrentDir(drive, buf, &cb);
    if (rc)
        *rc = r;
    // A drive's root reads as an empty string, so a failure needs a text that no expected
    // directory equals.
    return r == NO_ERROR ? reinterpret_cast<char*>(buf) : "<error>";
}

// Disk numbers count from 1 for A:, so C: is 3 and H: is 8.
ULONG currentDisk()
{
    ULONG disk = 0, map = 0;
    EXPECT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR);
    return disk;
}

ULONG driveMap()
{
    ULONG disk = 0, map = 0;
    EXPECT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR);
    return map;
}

// Expects an upper-case letter. 'C' - 'A' is 2, which gives 1 << 2 = 4; the bit's position is one
// less than the disk number that currentDisk returns.
constexpr ULONG bit(char letter)
{
    return 1UL << (letter - 'A');
}

} // namespace

TEST(Drives, StartOnTheDriveThatHoldsTheWorkingDirectoryMostClosely)
{
    DriveTree tree;
    // E: is in the map although it is not ready: the map tells which letters exist, not which can
    // be read.
    EXPECT_EQ(driveMap(), bit('C') | bit('D') | bit('E'));
    EXPECT_EQ(currentDisk(), 3u);
    EXPECT_EQ(currentDir(), "Docs");
    EXPECT_EQ(currentDir(4), "");

    // Both drives hold c/Docs/Sub. C: leaves "Docs\Sub" below its root and F: only "Sub", so the
    // deeper root F:, disk 6, becomes current.
    tree.mapDrives("C=" + tree.path("c") + ",F=" + tree.path("c/Docs"), "c/Docs/Sub");
    EXPECT_EQ(driveMap(), bit('C') | bit('F'));
    EXPECT_EQ(currentDisk(), 6u);
    EXPECT_EQ(currentDir(), "Sub");
    // Only the drive chosen as current takes over the working directory; C: starts at its root
    // even though it holds that directory too.
    EXPECT_EQ(currentDir(3), "");

    // CP850 cannot name the working directory: the closest one above it.
    tree.mapDrives("C=" + tree.path("c"),
        "c/Docs/\xE2\x82\xAC"
        "dir");
    EXPECT_EQ(currentDisk(), 3u);
    EXPECT_EQ(currentDir(), "Docs");
    // The process itself has to move up as well, or relative Linux paths would start from a
    // directory that no drive path names.
    EXPECT_EQ(DriveTree::workingDirectory(), tree.path("c/Docs"));

    // No drive holds it: the first drive's root.
    tree.mapDrives("D=" + tree.path("d") + ",F=" + tree.path("c/TEX"), "c/Docs");
    EXPECT_EQ(currentDisk(), 4u);
    EXPECT_EQ(currentDir(), "");
    EXPECT_EQ(DriveTree::workingDirectory(), tree.path("d"));
}

TEST(Drives, DefaultMapIsRootAndHome)
{
    DriveTree tree;
    unsetenv("OS2_DRIVES");
    setenv("HOME", tree.path("d").c_str(), 1);
    ASSERT_EQ(chdir(tree.path("d/Work").c_str()), 0);
    // Has to come after the environment and the working directory are set, because the new map and
    // the current drive are worked out from them. H: stands for HOME here and holds d/Work more
    // closely than C: does, hence disk 8 and "Work".
    os2::processWide<os2::dos::Drives>().reconfigure();
    EXPECT_EQ(driveMap(), bit('C') | bit('H'));
    EXPECT_EQ(currentDisk(), 8u);
    EXPECT_EQ(currentDir(), "Work");
}

TEST(Drives, BadEntriesOfTheMapAreLeftOut)
{
    DriveTree tree;
    // One good entry, then one without an equals sign, one with a relative directory and one whose
    // drive is no letter. The last is good: a lower-case letter names the same drive as its
    // capital, so d gives D:. A bad entry does not stop those after it from being read.
    tree.mapDrives("C=" + tree.path("c") + ",x,Q=relative,7=/tmp,d=" + tree.path("d"), "d");
    EXPECT_EQ(driveMap(), bit('C') | bit('D'));
    EXPECT_EQ(currentDisk(), 4u);
}

TEST(Drives, SetDefaultDisk)
{
    DriveTree tree;
    EXPECT_EQ(DosSetDefaultDisk(0), ERROR_INVALID_DRIVE);
    // 26 is Z:, a possible letter with no drive behind it, while 27 is past the last letter. Both
    // get the same error.
    EXPECT_EQ(DosSetDefaultDisk(26), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosSetDefaultDisk(27), ERROR_INVALID_DRIVE);
    EXPECT_EQ(currentDisk(), 3u);

    // Changes only the directory D: remembers; C: stays current until DosSetDefaultDisk(4), which
    // then moves the process to d/Work.
    ASSERT_EQ(DosSetCurrentDir("D:\\WORK"), NO_ERROR);
    EXPECT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    EXPECT_EQ(currentDisk(), 4u);
    EXPECT_EQ(currentDir(), "Work");
    EXPECT_EQ(DriveTree::workingDirectory(), tree.path("d/Work"));

    // A drive that is not ready can be made current, but not read.
    EXPECT_EQ(DosSetDefaultDisk(5), NO_ERROR);
    APIRET rc = NO_ERROR;
    currentDir(0, &rc);
    EXPECT_EQ(rc, ERROR_NOT_READY);
    EXPECT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    // C: kept "Docs" while other drives were current, and coming back to it moves the process
    // there again.
    EXPECT_EQ(DriveTree::workingDirectory(), tree.path("c/Docs"));
}

// Names are found without regard to case, but the current directory is reported as spelled on
// disk. For example "/docs/sub/../SUB" goes to Docs, Sub, back to Docs and into Sub again, giving
// "Docs\Sub". Going above the root is an error rather than staying there, and a refused change
// leaves the old directory in place.
TEST(Drives, SetCurrentDir)
{
    struct Case {
        const char* from; // current directory of C: before
        const char* dir;
        APIRET rc;
        const char* after; // current directory of C: after
    } cases[] = {
        { "Docs", "sub", NO_ERROR, "Docs\\Sub" },
        { "Docs", "SUB\\", NO_ERROR, "Docs\\Sub" },
        { "Docs", "..", NO_ERROR, "" },
        { "Docs", ".", NO_ERROR, "Docs" },
        { "Docs", "\\", NO_ERROR, "" },
        { "Docs", "..\\tex", NO_ERROR, "TEX" },
        { "Docs", "/docs/sub/../SUB", NO_ERROR, "Docs\\Sub" },
        { "Docs", "c:\\Tex", NO_ERROR, "TEX" },
        { "", "..", ERROR_PATH_NOT_FOUND, "" },
        { "Docs", "\\..", ERROR_PATH_NOT_FOUND, "Docs" },
        { "Docs", "Paper.TEX", ERROR_PATH_NOT_FOUND, "Docs" },
        { "Docs", "Nowhere", ERROR_PATH_NOT_FOUND, "Docs" },
        { "Docs", "Nowhere\\Sub", ERROR_PATH_NOT_FOUND, "Docs" },
        { "Docs", "E:\\", ERROR_NOT_READY, "Docs" },
        { "Docs", "Q:\\", ERROR_INVALID_DRIVE, "Docs" },
    };
    DriveTree tree;
    for (const auto& c : cases) {
        // Puts C: back to a known start, so that no case depends on the one before: "Docs" becomes
        // "\Docs" and "" becomes "\", the root.
        ASSERT_EQ(DosSetCurrentDir(("\\" + std::string(c.from)).c_str()), NO_ERROR);
        EXPECT_EQ(DosSetCurrentDir(c.dir), c.rc) << c.dir;
        EXPECT_EQ(currentDir(), c.after) << c.dir;
        // The root is handled apart so that no slash is left at the end. "Docs\Sub" becomes
        // c/Docs/Sub once the backslashes are replaced.
        std::string linux = *c.after ? tree.path("c/" + std::string(c.after)) : tree.path("c");
        std::replace(linux.begin(), linux.end(), '\\', '/');
        EXPECT_EQ(DriveTree::workingDirectory(), linux) << c.dir;
    }
}

TEST(Drives, SetCurrentDirOfAnotherDriveKeepsTheCurrentDrive)
{
    DriveTree tree;
    // No backslash follows the colon, so the path starts from the current directory of D:, its
    // root at this point.
    EXPECT_EQ(DosSetCurrentDir("D:work"), NO_ERROR);
    EXPECT_EQ(currentDisk(), 3u);
    EXPECT_EQ(currentDir(), "Docs");
    EXPECT_EQ(currentDir(4), "Work");
    EXPECT_EQ(DriveTree::workingDirectory(), tree.path("c/Docs"));
}

TEST(Drives, QueryCurrentDirOverflowWritesNothing)
{
    DriveTree tree;
    ASSERT_EQ(DosSetCurrentDir("Sub"), NO_ERROR); // "Docs\Sub": 9 bytes
    BYTE buf[32];
    std::memset(buf, 'X', sizeof buf);
    ULONG cb = 8;
    EXPECT_EQ(DosQueryCurrentDir(0, buf, &cb), ERROR_BUFFER_OVERFLOW);
    // On overflow the size needed comes back, terminator included: 8 characters and 1 make 9.
    EXPECT_EQ(cb, 9u);
    for (BYTE b : buf)
        EXPECT_EQ(b, 'X');
    cb = 9;
    EXPECT_EQ(DosQueryCurrentDir(0, buf, &cb), NO_ERROR);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "Docs\\Sub");
    // The 9 bytes fill indexes 0 to 8, so index 9 must still hold the fill even though the buffer
    // really is larger.
    EXPECT_EQ(buf[9], 'X');

    cb = sizeof buf;
    EXPECT_EQ(DosQueryCurrentDir(5, buf, &cb), ERROR_NOT_READY);
    // 17 is Q:, which has no drive, against E:, which exists but is not ready.
    EXPECT_EQ(DosQueryCurrentDir(17, buf, &cb), ERROR_INVALID_DRIVE);
}

// Parts that exist take their spelling from disk. A last part that does not exist is still
// accepted and keeps the caller's spelling, so that new files can be named, but a missing
// directory before it is an error. Bytes above ASCII are CP850: 0x81 and 0x9A are the small and
// capital u umlaut, and both find the same UTF-8 name.
TEST(DrivePath, ToLinux)
{
    DriveTree tree;
    // Gives D: a directory other than its root, so that "D:x.tex" shows it starts from there:
    // d/Work/x.tex. C: stays current for the paths without a drive.
    ASSERT_EQ(DosSetCurrentDir("D:\\Work"), NO_ERROR);
    struct Case {
        const char* drivePath;
        APIRET rc;
        std::string linux;
    } cases[] = {
        { "C:\\docs\\paper.tex", NO_ERROR, tree.path("c/Docs/Paper.TEX") },
        { "C:\\DOCS\\NEW.TEX", NO_ERROR, tree.path("c/Docs/NEW.TEX") },
        { "c:/docs/sub/", NO_ERROR, tree.path("c/Docs/Sub") },
        { "C:\\", NO_ERROR, tree.path("c") },
        { "sub\\x.tex", NO_ERROR, tree.path("c/Docs/Sub/x.tex") },
        { "..\\tex", NO_ERROR, tree.path("c/TEX") },
        { "D:x.tex", NO_ERROR, tree.path("d/Work/x.tex") },
        { "C:\\Docs\\m\x81ller.TEX", NO_ERROR, tree.path("c/Docs/M\xC3\xBCller.tex") },
        { "C:\\Docs\\M\x9A"
          "LLER.TEX",
            NO_ERROR, tree.path("c/Docs/M\xC3\xBCller.tex") },
        { "C:\\Docs\\\x9Cnew", NO_ERROR, tree.path("c/Docs/\xC2\xA3new") },
        { "C:\\Nowhere\\x.tex", ERROR_PATH_NOT_FOUND, "" },
        { "C:\\Docs\\Paper.TEX\\x", ERROR_PATH_NOT_FOUND, "" },
        { "C:\\..", ERROR_PATH_NOT_FOUND, "" },
        { "E:\\x", ERROR_NOT_READY, "" },
        { "Q:\\x", ERROR_INVALID_DRIVE, "" },
    };
    for (const auto& c : cases) {
        os2::Result<std::string> linux = os2::dos::toLinuxPath(c.drivePath);
        EXPECT_EQ(os2::rcOf(linux), c.rc) << c.drivePath;
        // The result is read only when it holds a value, so a wrong error code fails the check
        // above instead of breaking the loop.
        if (c.rc == NO_ERROR && linux) {
            EXPECT_EQ(*linux, c.linux) << c.drivePath;
        }
    }
}

TEST(DrivePath, ToDrivePath)
{
    DriveTree tree;
    // F: lies inside C:, so paths under c/Docs have two possible drives and the deeper root must
    // win.
    tree.mapDrives("C=" + tree.path("c") + ",D=" + tree.path("d") + ",F=" + tree.path("c/Docs"), "c");
    struct Case {
        std::string linux;
        APIRET rc;
        const char* drivePath;
    } cases[] = {
        { tree.path("c"), NO_ERROR, "C:\\" },
        { tree.path("c/TEX/a.tex"), NO_ERROR, "C:\\TEX\\a.tex" },
        { tree.path("c/Docs/M\xC3\xBCller.tex"), NO_ERROR, "F:\\M\x81ller.tex" },
        { tree.path("c/Docs/../d/Work/"), NO_ERROR, "C:\\d\\Work" },
        { tree.path("c/Docs/../../d/Work/"), NO_ERROR, "D:\\Work" },
        { tree.path("cc/x"), ERROR_PATH_NOT_FOUND, "" },
        { "/elsewhere", ERROR_PATH_NOT_FOUND, "" },
        { "relative/x", ERROR_PATH_NOT_FOUND, "" },
        { tree.path("c/euro\xE2\x82\xAC.tex"), ERROR_INVALID_NAME, "" },
        { tree.path("c/back\\slash"), ERROR_INVALID_NAME, "" },
    };
    // Dots are resolved in the text before a drive is chosen: c/Docs/../d/Work is c/d/Work, so it
    // belongs to C: and not to F:. A root matches whole parts only, which keeps cc/x out of c. A
    // backslash within a Linux name is refused because it would read as a separator.
    for (const auto& c : cases) {
        os2::Result<std::string> drivePath = os2::dos::toDrivePath(c.linux);
        EXPECT_EQ(os2::rcOf(drivePath), c.rc) << c.linux;
        if (c.rc == NO_ERROR && drivePath) {
            EXPECT_EQ(*drivePath, c.drivePath) << c.linux;
        }
    }
}

TEST(DrivePath, NameInAnotherCaseIsTheClosest)
{
    // The names differ only in case, so the test needs a file system that tells case apart.
    support::ScratchDir scratch("varek-names");
    const std::filesystem::path& dir = scratch.path();
    for (const char* name : { "paper.tex", "PAPER.tex", "Paper.TEX", "PAPERS.TEX", "m\xC3\xBCller.tex",
             "M\xC3\x9C"
             "LLER.tex" })
        std::ofstream(dir / name) << "x";
    // The counts take in the dot, which all candidates share. For "PaPeR.TeX", Paper.TEX agrees in
    // P, a, e, the dot, T and X, which is six; PAPER.tex agrees in P, P, R, the dot and e, which
    // is five.
    struct Case {
        const char* name;
        const char* found;
    } cases[] = {
        { "paper.tex", "paper.tex" }, // the exact name first
        { "PaPeR.TeX", "Paper.TEX" }, // six letters in the same case, against five and four
        { "PAPER.TEX", "PAPER.tex" }, // six letters in the same case, against five
        { "papers.tex", "PAPERS.TEX" },
        { "M\x9A"
          "ller.TEX",
            "m\xC3\xBC"
            "ller.tex" },
        { "paper", "" },
        { "paper.tex.", "" },
    };
    for (const auto& c : cases) {
        std::string found = os2::dos::findEntry(dir.string(), c.name);
        EXPECT_EQ(found, c.found) << c.name;
    }
}

TEST(DrivePath, NameInAnotherCaseSeesEntriesAddedToADirectoryReadBefore)
{
    support::ScratchDir scratch("varek-names");
    const std::filesystem::path& dir = scratch.path();
    std::ofstream(dir / "paper.tex") << "x";
    // A directory that has not changed for a long time, looked through once.
    timespec old[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    // Comes after the file is made, because adding an entry sets the directory's modification time
    // anew.
    ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), old, 0), 0);
    EXPECT_EQ(os2::dos::findEntry(dir.string(), "PAPER.TEX"), "paper.tex");
    // A name not found must not be remembered as missing: the same lookup has to succeed once the
    // file exists.
    EXPECT_EQ(os2::dos::findEntry(dir.string(), "OTHER.TEX"), "");

    std::ofstream(dir / "other.tex") << "x";
    EXPECT_EQ(os2::dos::findEntry(dir.string(), "OTHER.TEX"), "other.tex");
    std::filesystem::remove(dir / "paper.tex");
    EXPECT_EQ(os2::dos::findEntry(dir.string(), "PAPER.TEX"), "");
}

TEST(DrivePath, ListingIsInTheOrderOfCompareNames)
{
    support::ScratchDir scratch("varek-names");
    const std::filesystem::path& dir = scratch.path();
    // Case twins, a prefix, accented letters (UTF-8 on disk) above and below
    // ASCII in CP850, and signs between the cases of ASCII.
    for (const char* name :
        { "b", "B", "a", "A", "Ab", "aB", "ab", "_x", "\xC3\xA4", "\xC3\x84", "\xC3\xA9", "Z", "[", "a.tex", "A.TEX" })
        std::ofstream(dir / name) << "x";
    std::shared_ptr<const std::vector<os2::dos::DirEntry>> listing = os2::dos::listDirectory(dir.string());
    // All 15 names must be there, case twins included. The loop then asks for strictly less, so no
    // two names may compare equal, not even "a" and "A".
    ASSERT_EQ(listing->size(), 15u);
    for (size_t i = 1; i < listing->size(); ++i)
        EXPECT_LT(os2::dos::compareNames((*listing)[i - 1].name, (*listing)[i].name), 0)
            << (*listing)[i - 1].linuxName << " before " << (*listing)[i].linuxName;
}

TEST(DrivePath, NamesOfSeveralDirectoriesFollowRenamesInEach)
{
    support::ScratchDir scratch("varek-names");
    const std::filesystem::path& top = scratch.path();
    std::filesystem::create_directories(top / "bin");
    std::filesystem::create_directories(top / "docs");
    std::ofstream(top / "bin" / "tool") << "x";
    std::ofstream(top / "docs" / "paper.tex") << "x";
    timespec old[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    for (const char* dir : { "bin", "docs" })
        ASSERT_EQ(utimensat(AT_FDCWD, (top / dir).c_str(), old, 0), 0);
    // Looked up in turn, as a program start looks through every directory of
    // its path.
    for (int round = 0; round < 2; ++round) {
        // In the second round each directory is asked again after the other was read, so one
        // directory's names must not stand in for the other's.
        EXPECT_EQ(os2::dos::findEntry((top / "bin").string(), "TOOL"), "tool");
        EXPECT_EQ(os2::dos::findEntry((top / "docs").string(), "PAPER.TEX"), "paper.tex");
    }
    std::filesystem::rename(top / "docs" / "paper.tex", top / "docs" / "essay.tex");
    EXPECT_EQ(os2::dos::findEntry((top / "docs").string(), "PAPER.TEX"), "");
    EXPECT_EQ(os2::dos::findEntry((top / "docs").string(), "ESSAY.TEX"), "essay.tex");
    EXPECT_EQ(os2::dos::findEntry((top / "bin").string(), "TOOL"), "tool");
    // A rename that keeps the directory's modification time (set back, as an
    // unpacking program does) still shows.
    std::filesystem::rename(top / "bin" / "tool", top / "bin" / "other");
    // Gives the directory the very modification time it had at the earlier lookups, so that time
    // alone cannot reveal the rename. Its status change time still moves on, as utimensat cannot
    // set it.
    ASSERT_EQ(utimensat(AT_FDCWD, (top / "bin").c_str(), old, 0), 0);
    EXPECT_EQ(os2::dos::findEntry((top / "bin").string(), "TOOL"), "");
    EXPECT_EQ(os2::dos::findEntry((top / "bin").string(), "OTHER"), "other");
}

// Case twins: an exact match wins over one in another case, and among
// matches in another case the closest one (most letters in the same case).
TEST(Drives, CaseTwinsResolveToTheClosestName)
{
    DriveTree tree;
    for (const char* name : { "dup.tex", "Dup.tex" })
        std::ofstream(tree.path("c/Docs/" + std::string(name))) << name;
    // The number of characters in the same case decides. "DUP.TEX" shares its D with Dup.tex and
    // "dUP.tex" its d with dup.tex; the other letters agree or differ equally for both files.
    struct Case {
        const char* drivePath;
        const char* linuxName;
    } cases[] = {
        { "C:\\Docs\\dup.tex", "dup.tex" },
        { "C:\\Docs\\Dup.tex", "Dup.tex" },
        { "C:/Docs/dup.TEX", "dup.tex" },
        { "C:/Docs/Dup.TEX", "Dup.tex" },
        { "C:\\DOCS\\DUP.TEX", "Dup.tex" },
        { "C:\\Docs\\dUP.tex", "dup.tex" },
    };
    for (const Case& c : cases) {
        os2::Result<std::string> linuxPath = os2::dos::toLinuxPath(c.drivePath);
        ASSERT_EQ(os2::rcOf(linuxPath), NO_ERROR) << c.drivePath;
        EXPECT_EQ(*linuxPath, tree.path("c/Docs/" + std::string(c.linuxName))) << c.drivePath;
    }
}

// A program looked for on the search path an environment variable names:
// the first directory that holds it as an executable file, as a drive path.
TEST(SearchPath, FindsTheFirstExecutableProgramOnThePath)
{
    DriveTree tree;
    std::filesystem::create_directories(tree.path("c/TEX/bin"));
    for (const char* file : { "c/TEX/plain", "c/TEX/bin/lpr", "c/TEX/lpr" }) {
        std::ofstream(tree.path(file)) << "#!/bin/sh\n";
        // Comparing with a std::string compares the text, not the pointers. The mode is set
        // outright because a new file is not executable by itself.
        chmod(tree.path(file).c_str(), file == std::string("c/TEX/plain") ? 0644 : 0755);
    }
    // The variable holds Linux directories separated by colons, while the result is a drive path.
    // lpr is in both absolute directories, so finding the one in bin shows that the order counts.
    setenv("VAREK_TEST_PATH", ("relative:" + tree.path("c/TEX/bin") + ":" + tree.path("c/TEX")).c_str(), 1);
    unsetenv("VAREK_TEST_UNSET");
    struct Case {
        const char* variable;
        const char* name;
        APIRET rc;
        const char* found;
    } cases[] = {
        { "VAREK_TEST_PATH", "lpr", NO_ERROR, "C:\\TEX\\bin\\lpr" },
        { "VAREK_TEST_PATH", "plain", ERROR_FILE_NOT_FOUND, "" }, // not executable
        { "VAREK_TEST_PATH", "nothere", ERROR_FILE_NOT_FOUND, "" },
        { "VAREK_TEST_PATH", "bin/lpr", ERROR_FILE_NOT_FOUND, "" }, // a name, not a path
        { "VAREK_TEST_PATH", "bin", ERROR_FILE_NOT_FOUND, "" }, // a directory
        { "VAREK_TEST_UNSET", "lpr", ERROR_ENVVAR_NOT_FOUND, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + " " + c.name);
        CHAR found[CCHMAXPATHCOMP] = "";
        EXPECT_EQ(
            DosSearchPath(SEARCH_ENVIRONMENT, c.variable, c.name, reinterpret_cast<PBYTE>(found), sizeof found), c.rc);
        if (c.rc == NO_ERROR) {
            EXPECT_STREQ(found, c.found);
        }
    }
    // "C:\TEX\bin\lpr" is 14 characters and needs 15 bytes with its terminator, so 4 are too few.
    CHAR tiny[4];
    EXPECT_EQ(DosSearchPath(SEARCH_ENVIRONMENT, "VAREK_TEST_PATH", "lpr", reinterpret_cast<PBYTE>(tiny), sizeof tiny),
        ERROR_BUFFER_OVERFLOW);
    unsetenv("VAREK_TEST_PATH");
}
