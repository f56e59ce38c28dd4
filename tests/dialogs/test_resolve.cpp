// SPDX-License-Identifier: GPL-2.0-or-later
// File-name resolution and the existence check on a drive tree, with the
// message boxes answered as a user would and seen through the trace.
#include "core/files.h"
#include "core/globals.h"
#include "dos/drivetree.h"
#include "support/pm.h"
#include "trace/trace.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Only these two channels are traced. The tests compare whole lists of trace lines, so lines of a
// further channel would make them fail.
class PmEnvironment : public support::PmEnvironment {
public:
    PmEnvironment()
        : support::PmEnvironment("msgbox,alarm")
    {
    }

protected:
    void prepare() override
    {
        hab = anchor();
        // The caption returns in the expected message box line, so this text and the one in
        // notFoundLine must stay the same.
        std::strcpy(szCaption, "varek");
    }
};

// Registered during static initialisation, before the tests run. GoogleTest owns the object and
// deletes it; this pointer only gives traceLines access to its trace.
auto* const environment = static_cast<PmEnvironment*>(testing::AddGlobalTestEnvironment(new PmEnvironment));

// The trace lines written since the last call.
std::vector<std::string> traceLines()
{
    return environment->trace().takeLines();
}

// Presses the only button of every message box that opens, as a user would.
class BoxAnswerer {
public:
    // A message box blocks its caller in an event loop of its own, so the test cannot click after
    // the call. The timer fires inside that loop every 10 ms and clicks the first button of each
    // visible box.
    BoxAnswerer()
    {
        QObject::connect(&timer_, &QTimer::timeout, [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                    box->buttons().front()->click();
        });
        timer_.start(10);
    }

private:
    QTimer timer_;
};

// The message box line of a failed check of `name`.
std::string notFoundLine(const std::string& name)
{
    // The trace is JSON, where a backslash is written twice: C:\Docs\Sub is expected as
    // C:\\Docs\\Sub. The carriage returns likewise appear as the two characters \r.
    std::string text;
    for (char c : name)
        text += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return "{\"ch\":\"msgbox\",\"caption\":\"varek\",\"text\":\"         " + text
        + "\\r         File could not be found! \\r\",\"style\":16448,\"result\":1}";
}

const std::string alarmLine = "{\"ch\":\"alarm\",\"type\":2}";

// Drives count from 1 for A, so the tables below expect 3 for C and 4 for D.
ULONG currentDisk()
{
    ULONG disk = 0, map = 0;
    DosQueryCurrentDisk(&disk, &map);
    return disk;
}

// Drive 0 asks for the current drive. The answer has neither drive letter nor leading backslash,
// so a root directory comes back as an empty string.
std::string currentDir()
{
    CHAR buf[256];
    ULONG cb = sizeof buf;
    return DosQueryCurrentDir(0, (PBYTE)buf, &cb) == NO_ERROR ? buf : "<error>";
}

} // namespace

// Resolving also moves: a row checks the return code, the full name, the drive and directory left
// current, and what remains of the input. A closing separator matters: "\TEX\" enters TEX, while
// "\TEX" names a file TEX in the root. The rows that are refused stay in C:\Docs.
TEST(ResolveFileName, Cases)
{
    struct Case {
        const char* input;
        ULONG result;
        const char* resolved; // nullptr: the output is not looked at
        ULONG drive; // current drive and directory afterwards
        const char* dir;
        // The input buffer is written to, so it cannot be a literal. A name is cut at its last
        // separator: "SUB\NEW.TEX" leaves "SUB" and "C:\TEX\SUB" leaves "C:\TEX". A separator at
        // the very start is kept, as in "\TEX".
        const char* inputAfter;
    } cases[] = {
        { "", RESOLVE_DIRECTORY, "unchanged", 3, "Docs", "" },
        { "D:", RESOLVE_DIRECTORY, "D:\\", 4, "Work", "D:" },
        { "C:", RESOLVE_DIRECTORY, "C:\\", 3, "Docs", "C:" },
        { "..", RESOLVE_DIRECTORY, "C:\\", 3, "", ".." },
        { "SUB\\", RESOLVE_DIRECTORY, "C:\\Docs\\Sub", 3, "Docs\\Sub", "SUB" },
        { "sub", RESOLVE_DIRECTORY, "C:\\", 3, "Docs\\Sub", "sub" },
        { "\\", RESOLVE_DIRECTORY, "C:\\", 3, "", "\\" },
        { "\\TEX\\", RESOLVE_DIRECTORY, "C:\\TEX", 3, "TEX", "\\TEX" },
        { "NEW.TEX", RESOLVE_FILE, "C:\\Docs\\NEW.TEX", 3, "Docs", "NEW.TEX" },
        { "paper.tex", RESOLVE_FILE, "C:\\Docs\\paper.tex", 3, "Docs", "paper.tex" },
        { "\\TEX", RESOLVE_FILE, "C:\\TEX", 3, "", "\\TEX" },
        { "C:\\TEX\\SUB", RESOLVE_FILE, "C:\\TEX\\SUB", 3, "TEX", "C:\\TEX" },
        { "D:\\WORK\\A.TEX", RESOLVE_FILE, "D:\\Work\\A.TEX", 4, "Work", "D:\\WORK" },
        { "D:A.TEX", RESOLVE_FILE, "D:\\Work\\A.TEX", 4, "Work", "D:A.TEX" },
        { "SUB\\NEW.TEX", RESOLVE_FILE, "C:\\Docs\\Sub\\NEW.TEX", 3, "Docs\\Sub", "SUB" },
        { "ABCDEFGH.TEX", RESOLVE_FILE, "C:\\Docs\\ABCDEFGH.TEX", 3, "Docs", "ABCDEFGH.TEX" },
        // Linux names: longer than 8.3, with blanks, "/" separating too.
        { "ABCDEFGHI.TEX", RESOLVE_FILE, "C:\\Docs\\ABCDEFGHI.TEX", 3, "Docs", "ABCDEFGHI.TEX" },
        { "\\my long paper.tex", RESOLVE_FILE, "C:\\my long paper.tex", 3, "", "\\my long paper.tex" },
        { "SUB\\dissertation.tex", RESOLVE_FILE, "C:\\Docs\\Sub\\dissertation.tex", 3, "Docs\\Sub", "SUB" },
        { "Sub/a b.tex", RESOLVE_FILE, "C:\\Docs\\Sub\\a b.tex", 3, "Docs\\Sub", "Sub" },
        { "/TEX/", RESOLVE_DIRECTORY, "C:\\TEX", 3, "TEX", "/TEX" },
        { "/", RESOLVE_DIRECTORY, "C:\\", 3, "", "/" },
        { "D:/Work/A.TEX", RESOLVE_FILE, "D:\\Work\\A.TEX", 4, "Work", "D:/Work" },
        { "c:\\tex\\paper.tex", RESOLVE_INVALID, nullptr, 3, "Docs", "c:\\tex\\paper.tex" },
        { "Q:\\PAPER.TEX", RESOLVE_INVALID, nullptr, 3, "Docs", "Q:\\PAPER.TEX" },
        { "E:\\PAPER.TEX", RESOLVE_INVALID, nullptr, 3, "Docs", "E:\\PAPER.TEX" },
        { "NOWHERE\\PAPER.TEX", RESOLVE_INVALID, nullptr, 3, "Docs", "NOWHERE" },
    };
    DriveTree tree;
    // Each drive remembers its own directory, and this one does not make D current. It is why
    // "D:A.TEX" resolves to D:\Work\A.TEX. Once is enough, since the rows that go to D all end in
    // Work.
    ASSERT_EQ(DosSetCurrentDir("D:\\Work"), NO_ERROR);
    for (const auto& c : cases) {
        // The drive comes first: "\Docs" names no drive and applies to the current one, which the
        // previous row may have left at D.
        ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
        ASSERT_EQ(DosSetCurrentDir("\\Docs"), NO_ERROR);
        CHAR input[CCHTEXT];
        // The filler shows whether the output was written; the row with empty input expects it
        // untouched.
        CHAR resolved[CCHTEXT] = "unchanged";
        std::strcpy(input, c.input);
        EXPECT_EQ(ResolveFileName(resolved, input), c.result) << c.input;
        if (c.resolved) {
            EXPECT_STREQ(resolved, c.resolved) << c.input;
        }
        EXPECT_EQ(currentDisk(), c.drive) << c.input;
        EXPECT_EQ(currentDir(), c.dir) << c.input;
        EXPECT_STREQ(input, c.inputAfter) << c.input;
    }
}

TEST(ResolveFileName, LongDirectoriesFailInsteadOfOverflowing)
{
    DriveTree tree;
    // "C:\" and a 64-character directory and "\" and a 12-character name
    // make 80 characters, one too many; a 63-character directory fits.
    std::string fits = std::string(63, 'd');
    std::string tooLong = std::string(64, 'e');
    std::filesystem::create_directories(tree.path("c/" + fits));
    std::filesystem::create_directories(tree.path("c/" + tooLong));

    // The 16 bytes past CCHTEXT are a guard zone. The function is meant to write at most CCHTEXT
    // bytes, so a '#' missing there shows an overrun.
    CHAR resolved[CCHTEXT + 16];
    std::memset(resolved, '#', sizeof resolved);
    CHAR input[CCHTEXT];
    std::snprintf(input, sizeof input, "\\%s\\ABCDEFGH.TEX", fits.c_str());
    EXPECT_EQ(ResolveFileName(resolved, input), RESOLVE_FILE);
    // 3 for "C:\", 63 for the directory, 1 for the separator and 12 for the name make 79, which
    // leaves room for the closing zero.
    EXPECT_EQ(std::strlen(resolved), 79u);
    EXPECT_EQ(std::string(resolved), "C:\\" + fits + "\\ABCDEFGH.TEX");

    std::memset(resolved, '#', sizeof resolved);
    std::snprintf(input, sizeof input, "\\%s\\ABCDEFGH.TEX", tooLong.c_str());
    EXPECT_EQ(ResolveFileName(resolved, input), RESOLVE_INVALID);
    // Only the guard zone is checked; what a refused call leaves in the first CCHTEXT bytes is
    // left open.
    for (size_t i = CCHTEXT; i < sizeof resolved; ++i)
        ASSERT_EQ(resolved[i], '#');

    // A directory deeper than the output can hold at all.
    std::string deep = std::string(60, 'f') + "/" + std::string(60, 'g');
    std::filesystem::create_directories(tree.path("c/" + deep));
    ASSERT_EQ(chdir(tree.path("c").c_str()), 0);
    std::memset(resolved, '#', sizeof resolved);
    std::snprintf(input, sizeof input, "\\%s\\%s\\", std::string(60, 'f').c_str(), std::string(60, 'g').c_str());
    ASSERT_LT(std::strlen(input), sizeof input);
    EXPECT_EQ(ResolveFileName(resolved, input), RESOLVE_INVALID);
    for (size_t i = CCHTEXT; i < sizeof resolved; ++i)
        ASSERT_EQ(resolved[i], '#');
}

// A file that exists is found silently, a missing one or a directory gives one message box, and an
// empty name gives only the alarm. Directory and file names match in either case, but a lower-case
// drive letter does not.
TEST(CheckFileExists, Cases)
{
    struct Case {
        const char* name;
        BOOL exists;
        std::vector<std::string> trace;
    } cases[] = {
        { "C:\\Docs\\Paper.TEX", TRUE, {} },
        { "C:\\DOCS\\PAPER.TEX", TRUE, {} },
        { "PAPER.TEX", TRUE, {} },
        { "D:\\WORK\\..\\..\\c", FALSE, { notFoundLine("D:\\WORK\\..\\..\\c") } },
        { "C:\\Docs\\Sub", FALSE, { notFoundLine("C:\\Docs\\Sub") } },
        { "C:\\Docs\\NEW.TEX", FALSE, { notFoundLine("C:\\Docs\\NEW.TEX") } },
        { "", FALSE, { alarmLine } },
        { "Q:\\PAPER.TEX", FALSE, { notFoundLine("Q:\\PAPER.TEX") } },
        { "c:\\Docs\\Paper.TEX", FALSE, { notFoundLine("c:\\Docs\\Paper.TEX") } },
    };
    DriveTree tree;
    // Must exist before the first failing check, whose box would otherwise wait for a click.
    BoxAnswerer answerer;
    // Drops lines left by earlier tests, so that the first row sees only its own.
    traceLines();
    for (const auto& c : cases) {
        EXPECT_EQ(CheckFileExists(c.name), c.exists) << c.name;
        EXPECT_EQ(traceLines(), c.trace) << c.name;
        // Unlike resolving, the check must not move drive or directory, so the rows need no reset
        // between them.
        EXPECT_EQ(currentDisk(), 3u) << c.name;
        EXPECT_EQ(currentDir(), "Docs") << c.name;
    }
}

TEST(CheckFileExists, OtherDriveLeavesTheCurrentDriveAsItWas)
{
    DriveTree tree;
    BoxAnswerer answerer;
    // The tree creates D:\Work empty, so the file to be found is added here.
    std::ofstream(tree.path("d/Work/A.TEX")) << "x";
    traceLines();
    EXPECT_TRUE(CheckFileExists("D:\\Work\\A.TEX"));
    EXPECT_TRUE(CheckFileExists("D:\\WORK\\a.tex"));
    EXPECT_FALSE(CheckFileExists("D:\\Work\\B.TEX"));
    // The trace is read once for all three calls: a single line proves that the two successful
    // ones wrote nothing.
    EXPECT_EQ(traceLines(), std::vector<std::string> { notFoundLine("D:\\Work\\B.TEX") });
    EXPECT_EQ(currentDisk(), 3u);
    // Asks Linux for the working directory, so that a move the drive services do not report would
    // show too.
    EXPECT_EQ(DriveTree::workingDirectory(), tree.path("c/Docs"));
}
