// SPDX-License-Identifier: GPL-2.0-or-later
// Files opened to be read: a drive path found without regard to case, what
// is read, and what is refused (no file, a directory, a FIFO, a way of
// opening that is not reading, a handle not opened here).
#include "dos/drivetree.h"

#include <os2/dos.h>
#include <os2/errors.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

const ULONG openFlags = OPEN_ACTION_OPEN_IF_EXISTS;
const ULONG openMode = OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE;

APIRET open(PCSZ name, HFILE* hf, ULONG flags = openFlags, ULONG mode = openMode)
{
    ULONG action = 0;
    return DosOpen(name, hf, &action, 0, FILE_NORMAL, flags, mode, nullptr);
}

TEST(File, ReadsAFileNamedByItsDrivePath)
{
    DriveTree tree;
    HFILE hf = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen("C:\\DOCS\\PAPER.TEX", &hf, &action, 0, FILE_NORMAL, openFlags, openMode, nullptr), NO_ERROR);
    EXPECT_EQ(action, ULONG(FILE_OPENED));
    std::string text;
    CHAR buffer[3];
    ULONG read = 0;
    while (DosRead(hf, buffer, sizeof buffer, &read) == NO_ERROR && read > 0)
        text.append(buffer, read);
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(DosClose(hf), NO_ERROR);
    EXPECT_EQ(DosRead(hf, buffer, sizeof buffer, &read), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosClose(hf), ERROR_INVALID_HANDLE);
}

TEST(File, RefusesWhatIsNoFileToRead)
{
    DriveTree tree;
    ASSERT_EQ(mkfifo(tree.path("c/Docs/fifo").c_str(), 0600), 0);
    struct Case {
        PCSZ name;
        ULONG flags;
        ULONG mode;
        APIRET rc;
    } cases[] = {
        { "C:\\DOCS\\NONE.TEX", openFlags, openMode, ERROR_FILE_NOT_FOUND },
        { "C:\\NODIR\\PAPER.TEX", openFlags, openMode, ERROR_PATH_NOT_FOUND },
        { "C:\\DOCS\\SUB", openFlags, openMode, ERROR_ACCESS_DENIED },
        { "C:\\DOCS\\FIFO", openFlags, openMode, ERROR_ACCESS_DENIED },
        { "E:\\PAPER.TEX", openFlags, openMode, ERROR_NOT_READY },
        { "C:\\DOCS\\PAPER.TEX", 0x0012, openMode, ERROR_INVALID_PARAMETER }, // create or replace
        { "C:\\DOCS\\PAPER.TEX", openFlags, 0x0001, ERROR_INVALID_PARAMETER }, // write
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HFILE hf = 12345;
        EXPECT_EQ(open(c.name, &hf, c.flags, c.mode), c.rc);
        EXPECT_EQ(hf, HFILE(12345));
    }
    CHAR buffer[4];
    ULONG read = 0;
    // Standard input is no handle of these.
    EXPECT_EQ(DosRead(0, buffer, sizeof buffer, &read), ERROR_INVALID_HANDLE);
}

} // namespace
