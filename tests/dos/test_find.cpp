// SPDX-License-Identifier: GPL-2.0-or-later
#include "dos/drivetree.h"

#include <os2/dos.h>
#include <os2/errors.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Checks directory searches: which entries a pattern and attributes select, how they are described
// and packed into a buffer, and how handles and bad arguments are treated. findAll runs a search
// to its end one entry at a time and returns a list of these records, which tests compare whole,
// so the order of the entries counts too. Other tests call DosFindFirst and DosFindNext themselves
// to look at the buffer and the handle. Each test works in its own DriveTree and closes the
// searches it starts.
struct Entry {
    std::string name;
    ULONG attr;
    bool operator==(const Entry&) const = default;
};

// Lets a failed comparison print readable entries. The attributes come out in decimal, so the
// directory Sub shows as "Sub/16".
std::ostream& operator<<(std::ostream& os, const Entry& e)
{
    return os << e.name << "/" << e.attr;
}

// Every entry of a search, one a call; rc is DosFindFirst's result.
std::vector<Entry> findAll(const char* spec, ULONG attributes, APIRET* rc, ULONG level = FIL_STANDARD)
{
    std::vector<Entry> found;
    FILEFINDBUF3 buf;
    HDIR hdir = HDIR_SYSTEM;
    ULONG count = 1;
    *rc = DosFindFirst(spec, &hdir, attributes, &buf, sizeof buf, &count, level);
    // Starting from the first call's result lets a failed search skip the loop and reach the check
    // after it unchanged.
    APIRET next = *rc;
    while (next == NO_ERROR) {
        EXPECT_EQ(count, 1u);
        // The length field leaves out the terminator, as strlen does.
        EXPECT_EQ(buf.cchName, std::strlen(buf.achName));
        found.push_back({ buf.achName, buf.attrFile });
        // The call writes back how many entries it returned, so the number wanted is set again
        // each time.
        count = 1;
        next = DosFindNext(hdir, &buf, sizeof buf, &count);
    }
    // A search that started must end by running out of entries; another error on the way would
    // otherwise look like a short list.
    EXPECT_EQ(next, *rc == NO_ERROR ? ERROR_NO_MORE_FILES : *rc);
    if (*rc == NO_ERROR) {
        EXPECT_EQ(DosFindClose(hdir), NO_ERROR);
    }
    return found;
}

// Also lets in hidden, system and directory entries. It demands none of them, so plain files still
// match.
constexpr ULONG all = FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM | FILE_READONLY;
const std::string mueller = "M\x81ller.tex"; // the name on disk is UTF-8

} // namespace

// Read-only files come without being asked for, while hidden entries and directories appear only
// when their attribute is given. A MUST_HAVE attribute narrows the result instead. A root has no
// "." and "..", unlike Sub, and a directory with nothing that matches gives ERROR_NO_MORE_FILES,
// whereas a missing one gives ERROR_PATH_NOT_FOUND.
TEST(FindFirst, SelectsByNameAndAttributes)
{
    struct Case {
        const char* spec;
        ULONG attributes;
        APIRET rc;
        std::vector<Entry> entries;
    } cases[] = {
        { "*.*", FILE_NORMAL, NO_ERROR, { { mueller, 0 }, { "Paper.TEX", 0 }, { "ReadOnly.txt", FILE_READONLY } } },
        { "*", FILE_READONLY, NO_ERROR, { { mueller, 0 }, { "Paper.TEX", 0 }, { "ReadOnly.txt", FILE_READONLY } } },
        { "*.*", FILE_HIDDEN, NO_ERROR,
            { { ".hidden", FILE_HIDDEN }, { mueller, 0 }, { "Paper.TEX", 0 }, { "ReadOnly.txt", FILE_READONLY } } },
        { "*.*", FILE_DIRECTORY, NO_ERROR,
            { { ".", FILE_DIRECTORY }, { "..", FILE_DIRECTORY }, { mueller, 0 }, { "Paper.TEX", 0 },
                { "ReadOnly.txt", FILE_READONLY }, { "Sub", FILE_DIRECTORY } } },
        { "paper.tex", FILE_NORMAL, NO_ERROR, { { "Paper.TEX", 0 } } },
        { "P?PER.*", FILE_NORMAL, NO_ERROR, { { "Paper.TEX", 0 } } },
        { "PAPER.TEX.*", FILE_NORMAL, NO_ERROR, { { "Paper.TEX", 0 } } },
        { "*.TXT", FILE_NORMAL, NO_ERROR, { { "ReadOnly.txt", FILE_READONLY } } },
        { "M\x9A"
          "LLER.TEX",
            FILE_NORMAL, NO_ERROR, { { mueller, 0 } } },
        { "Sub", FILE_NORMAL, ERROR_NO_MORE_FILES, {} },
        { "Sub", FILE_DIRECTORY, NO_ERROR, { { "Sub", FILE_DIRECTORY } } },
        { "sub\\*.*", FILE_DIRECTORY, NO_ERROR, { { ".", FILE_DIRECTORY }, { "..", FILE_DIRECTORY } } },
        { "sub\\*.*", FILE_NORMAL, ERROR_NO_MORE_FILES, {} },
        { "C:\\*.*", all, NO_ERROR, { { "Docs", FILE_DIRECTORY }, { "TEX", FILE_DIRECTORY } } },
        // Only directories, as the file chooser's directory list asks.
        { "*.*", MUST_HAVE_DIRECTORY | all, NO_ERROR,
            { { ".", FILE_DIRECTORY }, { "..", FILE_DIRECTORY }, { "Sub", FILE_DIRECTORY } } },
        { "Paper.TEX", MUST_HAVE_DIRECTORY | all, ERROR_NO_MORE_FILES, {} },
        { "\\*", all, NO_ERROR, { { "Docs", FILE_DIRECTORY }, { "TEX", FILE_DIRECTORY } } },
        { "D:*.*", all, NO_ERROR, { { "Work", FILE_DIRECTORY } } },
        { "..\\TEX\\*.*", FILE_NORMAL, ERROR_NO_MORE_FILES, {} },
        { "Nothing*", all, ERROR_NO_MORE_FILES, {} },
        { "\\Nowhere\\*.*", all, ERROR_PATH_NOT_FOUND, {} },
        { "Paper.TEX\\*", all, ERROR_PATH_NOT_FOUND, {} },
        { "E:\\*.*", all, ERROR_NOT_READY, {} },
        { "Q:\\*.*", all, ERROR_INVALID_DRIVE, {} },
    };
    DriveTree tree;
    for (const auto& c : cases) {
        APIRET rc = NO_ERROR;
        auto found = findAll(c.spec, c.attributes, &rc);
        EXPECT_EQ(rc, c.rc) << c.spec;
        EXPECT_EQ(found, c.entries) << c.spec;
        // Names only: the same entries, without the read-only attribute,
        // which only looking the entry up gives.
        std::vector<Entry> names = c.entries;
        // Works on a copy, since c.entries still describes the full search.
        for (Entry& e : names)
            e.attr &= ~ULONG(FILE_READONLY);
        found = findAll(c.spec, c.attributes, &rc, FIL_NAMESONLY);
        EXPECT_EQ(rc, c.rc) << c.spec;
        EXPECT_EQ(found, names) << c.spec << ", names only";
    }
}

// Entries whose type the directory's listing does not settle are looked up
// for names only as well: links are what they lead to, or system entries
// when they lead nowhere.
TEST(FindFirst, NamesOnlyLooksUpLinksAndKeepsMustHaveReadOnly)
{
    DriveTree tree;
    // A link's target is relative to the directory the link is in, so "Sub" leads to c/Docs/Sub.
    ASSERT_EQ(symlink("Sub", tree.path("c/Docs/ToSub").c_str()), 0);
    ASSERT_EQ(symlink("Paper.TEX", tree.path("c/Docs/ToPaper").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", tree.path("c/Docs/Dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(tree.path("c/Docs/Pipe").c_str(), 0600), 0);
    // A must-have attribute is the plain one shifted left by eight: FILE_READONLY is 1, so the
    // last case asks for 0x0101. Entries then have to be looked up to be selected, which is why
    // read-only is reported here although the search is for names only.
    struct Case {
        const char* spec;
        ULONG attributes;
        std::vector<Entry> entries;
    } cases[] = {
        { "To*", all, { { "ToPaper", 0 }, { "ToSub", FILE_DIRECTORY } } },
        { "To*", MUST_HAVE_DIRECTORY | all, { { "ToSub", FILE_DIRECTORY } } },
        { "Dangling", all, { { "Dangling", FILE_SYSTEM } } },
        { "Pipe", all, { { "Pipe", FILE_SYSTEM } } },
        { "Pipe", FILE_NORMAL, {} },
        { "*.*", (FILE_READONLY << 8) | FILE_READONLY, { { "ReadOnly.txt", FILE_READONLY } } },
    };
    for (const auto& c : cases) {
        APIRET rc = NO_ERROR;
        EXPECT_EQ(findAll(c.spec, c.attributes, &rc, FIL_NAMESONLY), c.entries) << c.spec;
        EXPECT_EQ(rc, c.entries.empty() ? ERROR_NO_MORE_FILES : NO_ERROR) << c.spec;
    }
}

TEST(FindFirst, NamesCp850CannotHoldAreLeftOut)
{
    DriveTree tree;
    APIRET rc;
    for (const auto& e : findAll("*", all, &rc)) {
        // Searching for a part of the name also catches an entry listed with a substitute for the
        // character CP850 lacks.
        EXPECT_EQ(e.name.find("euro"), std::string::npos);
        EXPECT_EQ(e.name.find("dir"), std::string::npos);
    }
    // Without this a failed search would pass, as the loop would have nothing to check.
    EXPECT_EQ(rc, NO_ERROR);
}

TEST(FindFirst, DescribesTheFile)
{
    DriveTree tree;
    FILEFINDBUF3 buf;
    HDIR hdir = HDIR_SYSTEM;
    ULONG count = 1;
    ASSERT_EQ(DosFindFirst("PAPER.TEX", &hdir, FILE_NORMAL, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
    EXPECT_EQ(buf.cbFile, 5u);
    // Zero marks the last entry in the buffer, here the only one.
    EXPECT_EQ(buf.oNextEntryOffset, 0u);
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    // The two years count from different starts: for 2024 the entry holds 44 and tm_year 124.
    // Months differ as well, since tm_mon starts at 0. Both sides are in local time.
    EXPECT_EQ(buf.fdateLastWrite.year + 1980, tm.tm_year + 1900);
    EXPECT_EQ(buf.fdateLastWrite.month, tm.tm_mon + 1);
    EXPECT_EQ(DosFindClose(hdir), NO_ERROR);
}

TEST(FindFirst, SeveralEntriesInOneCall)
{
    DriveTree tree;
    APIRET rc;
    auto oneByOne = findAll("*.*", all, &rc);
    ASSERT_EQ(rc, NO_ERROR);

    // Entries are read in place as FILEFINDBUF3, so the bytes need that type's alignment.
    alignas(FILEFINDBUF3) std::byte buf[4096];
    HDIR hdir = HDIR_SYSTEM;
    // Asks for more than the directory holds; the call replaces it with the number it found.
    ULONG count = 100;
    ASSERT_EQ(DosFindFirst("*.*", &hdir, all, buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
    ASSERT_EQ(count, oneByOne.size());
    std::vector<Entry> together;
    for (size_t offset = 0;;) {
        const auto* e = reinterpret_cast<const FILEFINDBUF3*>(buf + offset);
        together.push_back({ e->achName, e->attrFile });
        if (e->oNextEntryOffset == 0)
            break;
        // The offset counts from the current entry, not from the start of the buffer, so it is
        // added up.
        offset += e->oNextEntryOffset;
        ASSERT_LT(offset, sizeof buf);
    }
    EXPECT_EQ(together, oneByOne);
    count = 1;
    EXPECT_EQ(DosFindNext(hdir, buf, sizeof buf, &count), ERROR_NO_MORE_FILES);
    EXPECT_EQ(DosFindClose(hdir), NO_ERROR);
}

TEST(FindFirst, TooSmallBufferWritesNothingAndLosesNothing)
{
    DriveTree tree;
    std::byte buf[sizeof(FILEFINDBUF3) + 16];
    // A fill that is neither zero nor text makes a single written byte show.
    std::memset(buf, 0xEE, sizeof buf);
    HDIR hdir = HDIR_SYSTEM;
    ULONG count = 1;
    const ULONG small = offsetof(FILEFINDBUF3, achName) + 9; // "Paper.TEX" needs one more for its terminator
    EXPECT_EQ(DosFindFirst("Paper.TEX", &hdir, FILE_NORMAL, buf, small, &count, FIL_STANDARD), ERROR_BUFFER_OVERFLOW);
    for (std::byte b : buf)
        ASSERT_EQ(b, std::byte { 0xEE });

    FILEFINDBUF3 full;
    count = 1;
    // The search stays open after the overflow and keeps the entry that did not fit, so the next
    // call returns it rather than the one after it.
    ASSERT_EQ(DosFindNext(hdir, &full, sizeof full, &count), NO_ERROR);
    EXPECT_STREQ(full.achName, "Paper.TEX");
    EXPECT_EQ(DosFindClose(hdir), NO_ERROR);
}

TEST(FindFirst, Handles)
{
    DriveTree tree;
    FILEFINDBUF3 buf;
    ULONG count = 1;
    // Holds only while no search is open on this handle, so it comes before the other calls and
    // relies on earlier tests having closed theirs.
    EXPECT_EQ(DosFindNext(HDIR_SYSTEM, &buf, sizeof buf, &count), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosFindClose(HDIR_SYSTEM), ERROR_INVALID_HANDLE);
    // A search starts from HDIR_SYSTEM here; a number that was never handed out is refused.
    HDIR other = 7;
    EXPECT_EQ(DosFindFirst("*", &other, 0, &buf, sizeof buf, &count, FIL_STANDARD), ERROR_INVALID_HANDLE);
    HDIR hdir = HDIR_SYSTEM;
    EXPECT_EQ(DosFindFirst("*", &hdir, 0, &buf, sizeof buf, &count, 2), ERROR_INVALID_LEVEL);
    count = 0;
    EXPECT_EQ(DosFindFirst("*", &hdir, 0, &buf, sizeof buf, &count, FIL_STANDARD), ERROR_INVALID_PARAMETER);
}
