// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/globals.h"
#include "core/template.h"

#include "ses/arguments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Runs path and template functions over tables of inputs and expected texts. SplitPath and
// MakePath take a path apart and put one together, ExpandTemplate replaces %0, %1 and %2 in a
// command template with forms of a file name, and HasExtension compares an extension. Most output
// buffers are passed with their size in bytes, so several tests put '#' past the stated size and
// check that it survives. ExpandTemplate also takes the file name as an in-out buffer, so each
// table loop copies the name in again before the call.
TEST(SplitPath, Parts)
{
    // The four expected pieces put end to end give the path back in each row, so nothing is lost
    // or added. The extension begins at the last dot after the last separator: "A.B.TEX" gives
    // "A.B" and ".TEX", while the dot in "\V1.2\" belongs to the directory.
    struct Case {
        const char* path;
        const char *drive, *dir, *name, *ext;
    } cases[] = {
        { "C:\\DOCS\\PAPER.TEX", "C:", "\\DOCS\\", "PAPER", ".TEX" },
        { "C:\\PAPER.TEX", "C:", "\\", "PAPER", ".TEX" },
        { "PAPER.TEX", "", "", "PAPER", ".TEX" },
        { "PAPER", "", "", "PAPER", "" },
        { "C:\\V1.2\\PAPER", "C:", "\\V1.2\\", "PAPER", "" },
        { "C:\\DOCS\\A.B.TEX", "C:", "\\DOCS\\", "A.B", ".TEX" },
        { "C:/DOCS/PAPER.TEX", "C:", "/DOCS/", "PAPER", ".TEX" },
        { "C:/DOCS\\SUB/PAPER.TEX", "C:", "/DOCS\\SUB/", "PAPER", ".TEX" },
        { "C:", "C:", "", "", "" },
        { "C:PAPER.TEX", "C:", "", "PAPER", ".TEX" },
        { "C:\\DOCS\\", "C:", "\\DOCS\\", "", "" },
        { "\\", "", "\\", "", "" },
        { "PAPER.", "", "", "PAPER", "." },
        { ".profile", "", "", "", ".profile" },
        { "", "", "", "", "" },
    };
    for (const auto& c : cases) {
        CHAR drive[CCHDRIVE], dir[CCHDIR], name[CCHFNAME], ext[CCHEXT];
        // A path without a drive must still have its terminator written. The fill makes sure that
        // a zero byte left on the stack cannot pass for an empty drive.
        std::memset(drive, 'x', sizeof drive);
        SplitPath(c.path, drive, dir, name, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
}

TEST(MakePath, Joins)
{
    // The pieces may come without their punctuation. "C", "\DOCS", "PAPER" and "TEX" gain a colon,
    // a backslash and a dot, only the first character of "Cxyz" counts, and a directory that
    // already ends in either kind of slash gets no second one. Empty pieces add nothing, so four
    // of them make an empty path that still counts as success.
    struct Case {
        const char *drive, *dir, *name, *ext;
        const char* path;
    } cases[] = {
        { "C:", "\\DOCS\\", "PAPER", ".TEX", "C:\\DOCS\\PAPER.TEX" },
        { "C", "\\DOCS", "PAPER", "TEX", "C:\\DOCS\\PAPER.TEX" },
        { "Cxyz", "/DOCS/", "PAPER", ".TEX", "C:/DOCS/PAPER.TEX" },
        { "", "", "PAPER", "", "PAPER" },
        { "C:", "\\", "PAPER", "", "C:\\PAPER" },
        { "", "", "", "", "" },
    };
    for (const auto& c : cases) {
        CHAR path[CCHTEXT];
        EXPECT_TRUE(MakePath(path, sizeof path, c.drive, c.dir, c.name, c.ext));
        EXPECT_STREQ(path, c.path);
    }
}

TEST(MakePath, RefusesWhatDoesNotFit)
{
    // Two bytes more than the 18 the path needs, so that there is room to see a write past the
    // stated size.
    CHAR path[20];
    std::memset(path, '#', sizeof path);
    // "C:\DOCS\PAPER.TEX" is 17 characters: with the terminator it needs 18 bytes.
    EXPECT_TRUE(MakePath(path, 18, "C:", "\\DOCS\\", "PAPER", ".TEX"));
    EXPECT_STREQ(path, "C:\\DOCS\\PAPER.TEX");
    // 17 is one byte short, the case where the text fits but its terminator does not. 1 leaves
    // room for the terminator alone.
    for (ULONG cb : { 17u, 10u, 1u }) {
        std::memset(path, '#', sizeof path);
        EXPECT_FALSE(MakePath(path, cb, "C:", "\\DOCS\\", "PAPER", ".TEX")) << cb;
        // A refused path comes back as an empty string and not as the part that fitted, which
        // could name another file.
        EXPECT_EQ(path[0], '\0') << cb;
        // The bytes from cb on lie outside the size given to MakePath. With cb 17 these are bytes
        // 17 to 19.
        for (ULONG i = cb; i < sizeof path; ++i)
            EXPECT_EQ(path[i], '#') << cb;
    }
}

TEST(ExpandTemplate, Expansions)
{
    // %0 is the whole name, %1 the name without its extension and %2 the base name alone. Anything
    // else after a percent sign stays as it is: in "%x%%2%" only the "%2" in the middle is
    // replaced, which gives "%x%PAPER%".
    struct Case {
        const char* file;
        // TRUE turns backslashes in the file name into forward slashes, both in the output and in
        // the caller's buffer.
        BOOL slash;
        const char* tmpl;
        const char* out;
        // In slash mode the name left in the buffer also ends in .TEX, whatever it had before,
        // while %0 still shows the old extension: PAPER.MOR expands as PAPER.MOR but is left as
        // PAPER.TEX. In normal mode the buffer stays as it was.
        const char* fileAfter;
    } cases[] = {
        { "C:\\DOCS\\PAPER.TEX", FALSE, "%0|%1|%2", "C:\\DOCS\\PAPER.TEX|C:\\DOCS\\PAPER|PAPER",
            "C:\\DOCS\\PAPER.TEX" },
        { "C:\\DOCS\\PAPER.TEX", TRUE, "%0|%1|%2", "C:/DOCS/PAPER.TEX|C:/DOCS/PAPER|PAPER", "C:/DOCS/PAPER.TEX" },
        // The default templates.
        { "C:\\DOCS\\PAPER.TEX", TRUE, "&plain %1.TEX", "&plain C:/DOCS/PAPER.TEX", "C:/DOCS/PAPER.TEX" },
        { "C:\\DOCS\\PAPER.TEX", TRUE, "&lplain %1.TEX", "&lplain C:/DOCS/PAPER.TEX", "C:/DOCS/PAPER.TEX" },
        { "C:\\DOCS\\PAPER.TEX", FALSE, "@lj.cnf // /ocr=2/fl=-1/o2/s2/oucm/hx1in/hy1in %1",
            "@lj.cnf // /ocr=2/fl=-1/o2/s2/oucm/hx1in/hy1in C:\\DOCS\\PAPER", "C:\\DOCS\\PAPER.TEX" },
        { "C:\\DOCS\\PAPER.TEX", FALSE, "@lj.cnf // /od+ /po:prn %1", "@lj.cnf // /od+ /po:prn C:\\DOCS\\PAPER",
            "C:\\DOCS\\PAPER.TEX" },
        { "C:\\DOCS\\PAPER.TEX", FALSE, "@lj.cnf // %1 A:%2.hp", "@lj.cnf // C:\\DOCS\\PAPER A:PAPER.hp",
            "C:\\DOCS\\PAPER.TEX" },
        { "C:\\DOCS\\PAPER.TEX", FALSE, "", "", "C:\\DOCS\\PAPER.TEX" },
        // A prescanner's file: TeX still gets the .TEX name.
        { "C:\\DOCS\\PAPER.MOR", TRUE, "&plain %1.TEX|%0", "&plain C:/DOCS/PAPER.TEX|C:/DOCS/PAPER.MOR",
            "C:/DOCS/PAPER.TEX" },
        { "C:\\DOCS\\PAPER.MOR", FALSE, "%1", "C:\\DOCS\\PAPER", "C:\\DOCS\\PAPER.MOR" },
        // Roots, no drive, dots in directories.
        { "C:\\PAPER.TEX", FALSE, "%1", "C:\\PAPER", "C:\\PAPER.TEX" },
        { "C:\\PAPER.TEX", TRUE, "%1", "C:/PAPER", "C:/PAPER.TEX" },
        { "PAPER.TEX", FALSE, "%0 %1 %2", "PAPER.TEX PAPER PAPER", "PAPER.TEX" },
        { "PAPER.TEX", TRUE, "%0", "PAPER.TEX", "PAPER.TEX" },
        { "C:\\V1.2\\PAPER", FALSE, "%0 %1", "C:\\V1.2\\PAPER C:\\V1.2\\PAPER", "C:\\V1.2\\PAPER" },
        { "C:\\V1.2\\PAPER", TRUE, "%0", "C:/V1.2/PAPER", "C:/V1.2/PAPER.TEX" },
        { "C:\\DOCS\\A.B.TEX", FALSE, "%2", "A.B", "C:\\DOCS\\A.B.TEX" },
        // A name slash mode made splits the same way.
        { "C:/DOCS/PAPER.TEX", FALSE, "%1", "C:/DOCS/PAPER", "C:/DOCS/PAPER.TEX" },
        { "C:/DOCS/PAPER.TEX", TRUE, "%1", "C:/DOCS/PAPER", "C:/DOCS/PAPER.TEX" },
        // Stray percent signs.
        { "C:\\DOCS\\PAPER.TEX", FALSE, "%x%%2%", "%x%PAPER%", "C:\\DOCS\\PAPER.TEX" },
        { "C:\\DOCS\\PAPER.TEX", FALSE, "%%1", "%C:\\DOCS\\PAPER", "C:\\DOCS\\PAPER.TEX" },
        { "C:\\DOCS\\PAPER.TEX", FALSE, "100%", "100%", "C:\\DOCS\\PAPER.TEX" },
        { "C:\\DOCS\\PAPER.TEX", FALSE, "%3%", "%3%", "C:\\DOCS\\PAPER.TEX" },
        { "C:\\DOCS\\PAPER.TEX", FALSE, "no placeholder", "no placeholder", "C:\\DOCS\\PAPER.TEX" },
    };
    for (const auto& c : cases) {
        CHAR file[CCHTEXT];
        CHAR out[320];
        // The call may rewrite the name, so it needs a writable copy and not the literal of the
        // table.
        std::strcpy(file, c.file);
        EXPECT_TRUE(ExpandTemplate(c.slash, c.tmpl, file, out, sizeof out)) << c.tmpl;
        EXPECT_STREQ(out, c.out) << c.file << " " << c.tmpl;
        EXPECT_STREQ(file, c.fileAfter) << c.file << " " << c.tmpl;
    }
}

// Each placeholder's name reaches the program as part of one argument,
// whatever it holds, with the default templates, the ones the README gives
// for TeX Live, and templates that quote their placeholders themselves.
TEST(ExpandTemplate, FileNamesStayWithinOneArgument)
{
    using Words = std::vector<std::string>;
    // Each row is checked twice, as the exact command line and as the arguments it splits into.
    // A:"MY PAPER".hp must come out as the single word A:MY PAPER.hp, because a quoted group joins
    // the text that touches it.
    struct Case {
        const char* file;
        BOOL slash;
        const char* tmpl;
        const char* out;
        // Inside a quoted group a doubled quote stands for one quote character. In """H:/MY
        // DOCS/MY PAPER""".TEX the first quote opens the group, the next two leave one quote in
        // the word, and the three at the end do the same in reverse, so the program receives
        // "H:/MY DOCS/MY PAPER".TEX with one pair of quotes.
        Words words;
    } cases[] = {
        // For TeX (slash mode) a name with blanks also keeps TeX's own quotes.
        { "H:\\MY DOCS\\MY PAPER.TEX", TRUE, "&plain %1.TEX", "&plain \"\"\"H:/MY DOCS/MY PAPER\"\"\".TEX",
            { "&plain", "\"H:/MY DOCS/MY PAPER\".TEX" } },
        { "H:\\MY DOCS\\MY PAPER.TEX", TRUE, "&etex %1.TEX", "&etex \"\"\"H:/MY DOCS/MY PAPER\"\"\".TEX",
            { "&etex", "\"H:/MY DOCS/MY PAPER\".TEX" } },
        { "H:\\MY DOCS\\MY PAPER.TEX", TRUE, "\"%1.TEX\"", "\"\"\"H:/MY DOCS/MY PAPER\"\".TEX\"",
            { "\"H:/MY DOCS/MY PAPER\".TEX" } },
        { "H:\\MY DOCS\\MY PAPER.TEX", TRUE, "-jobname=\"%2\" \"%1\".TEX",
            "-jobname=\"\"\"MY PAPER\"\"\" \"\"\"H:/MY DOCS/MY PAPER\"\"\".TEX",
            { "-jobname=\"MY PAPER\"", "\"H:/MY DOCS/MY PAPER\".TEX" } },
        { "H:\\DOCS\\PAPER.TEX", TRUE, "&etex %1.TEX", "&etex H:/DOCS/PAPER.TEX", { "&etex", "H:/DOCS/PAPER.TEX" } },
        { "H:\\MY DOCS\\MY PAPER.TEX", FALSE, "@lj.cnf // /ocr=2/fl=-1/o2/s2/oucm/hx1in/hy1in %1",
            "@lj.cnf // /ocr=2/fl=-1/o2/s2/oucm/hx1in/hy1in \"H:\\MY DOCS\\MY PAPER\"",
            { "@lj.cnf", "//", "/ocr=2/fl=-1/o2/s2/oucm/hx1in/hy1in", "H:\\MY DOCS\\MY PAPER" } },
        { "H:\\MY DOCS\\MY PAPER.TEX", FALSE, "@lj.cnf // %1 A:%2.hp",
            "@lj.cnf // \"H:\\MY DOCS\\MY PAPER\" A:\"MY PAPER\".hp",
            { "@lj.cnf", "//", "H:\\MY DOCS\\MY PAPER", "A:MY PAPER.hp" } },
        { "H:\\MY DOCS\\MY PAPER.TEX", FALSE, "-o %1.PS %1.DVI",
            "-o \"H:\\MY DOCS\\MY PAPER\".PS \"H:\\MY DOCS\\MY PAPER\".DVI",
            { "-o", "H:\\MY DOCS\\MY PAPER.PS", "H:\\MY DOCS\\MY PAPER.DVI" } },
        { "H:\\MY DOCS\\MY PAPER.TEX", FALSE, "%0", "\"H:\\MY DOCS\\MY PAPER.TEX\"", { "H:\\MY DOCS\\MY PAPER.TEX" } },
        // Right after a closing quote a new group would begin with a quote
        // character: the group goes on instead.
        { "H:\\MY DOCS\\MY PAPER.TEX", FALSE, "\"x\"%2\"y\"", "\"xMY PAPERy\"", { "xMY PAPERy" } },
        { "H:\\MY DOCS\\MY PAPER.TEX", FALSE, "\"\"%2", "\"MY PAPER\"", { "MY PAPER" } },
        // Quotes and tabs in names.
        { "H:\\A\"B\\C\tD.TEX", FALSE, "%0", "\"H:\\A\"\"B\\C\tD.TEX\"", { "H:\\A\"B\\C\tD.TEX" } },
        { "H:\\A\"B\\C.TEX", FALSE, "\"%1\" %2", "\"H:\\A\"\"B\\C\" C", { "H:\\A\"B\\C", "C" } },
        { "H:\\\"Q\".TEX", FALSE, "%2", "\"\"\"Q\"\"\"", { "\"Q\"" } },
        // Names without blanks go as they are; the template's own quotes and
        // a doubled quote inside them stay.
        { "H:\\DOCS\\PAPER.TEX", FALSE, "%0 \"a \"\"b\"\"\"", "H:\\DOCS\\PAPER.TEX \"a \"\"b\"\"\"",
            { "H:\\DOCS\\PAPER.TEX", "a \"b\"" } },
        { "H:\\DOCS\\PAPER.TEX", FALSE, "\"\" %2", "\"\" PAPER", { "", "PAPER" } },
    };
    for (const auto& c : cases) {
        CHAR file[CCHTEXT];
        CHAR out[320];
        std::strcpy(file, c.file);
        // A failed expansion leaves no command line worth splitting, so the test stops here.
        ASSERT_TRUE(ExpandTemplate(c.slash, c.tmpl, file, out, sizeof out)) << c.tmpl;
        EXPECT_STREQ(out, c.out) << c.file << " " << c.tmpl;
        EXPECT_EQ(os2::ses::splitArguments(out), c.words) << c.file << " " << c.tmpl;
    }
}

// Quotes count toward the buffer: a name that needs them may no longer fit.
TEST(ExpandTemplate, QuotesCountTowardTheBuffer)
{
    // 3 + 35 + 1 + 36 + 4 = 79 characters. The single blank is what makes the name need quotes,
    // which bring it to 81.
    std::string name = "H:\\" + std::string(35, 'A') + " " + std::string(36, 'B') + ".TEX";
    ASSERT_EQ(name.size(), 79u);
    CHAR file[CCHTEXT];
    CHAR out[240];
    std::strcpy(file, name.c_str());
    // The two quoted names and the blank make 163 characters, and the terminator makes 164 bytes.
    EXPECT_TRUE(ExpandTemplate(FALSE, "%0 %0", file, out, 2 * 81 + 2)); // two quoted names and a blank
    // One byte less is refused only because of the quotes: the bare names would need 2 * 79 + 2 =
    // 160 bytes and would fit in 163.
    EXPECT_FALSE(ExpandTemplate(FALSE, "%0 %0", file, out, 2 * 81 + 1));
    // The buffer still held the result of the call before, so an empty string shows that the
    // refusal cleared it.
    EXPECT_STREQ(out, "");
}

TEST(ExpandTemplate, ResultsThatDoNotFitAreRefused)
{
    // A 79-character file name: "C:\" and 72 characters and ".TEX".
    std::string name = "C:\\" + std::string(72, 'A') + ".TEX";
    ASSERT_EQ(name.size(), 79u);
    CHAR file[CCHTEXT];
    // The largest size passed below is 240, and the eight bytes after it are there to catch a
    // write past the end.
    CHAR out[240 + 8];

    struct Case {
        const char* tmpl;
        // The size counts the terminator, so "abc" is refused with 3 bytes and fits in 4, and an
        // empty result needs 1.
        ULONG cbOut;
        BOOL fits;
    } cases[] = {
        { "%0 %0 %0", 240, TRUE }, // 3 * 79 + 2 = 239 characters
        { "%0 %0 %0 ", 240, FALSE }, // 240 characters
        { "%0%0%0%0", 240, FALSE },
        { "abc", 3, FALSE },
        { "abc", 4, TRUE },
        { "", 1, TRUE },
    };
    for (const auto& c : cases) {
        std::strcpy(file, name.c_str());
        std::memset(out, '#', sizeof out);
        // The function's own result is compared with the expected one, so a needless refusal fails
        // the test just as an overrun does.
        EXPECT_EQ(ExpandTemplate(FALSE, c.tmpl, file, out, c.cbOut), c.fits) << c.tmpl;
        if (!c.fits) {
            EXPECT_EQ(out[0], '\0');
        }
        // Checked for refused rows too, since an expansion may run out of room after part of the
        // text has been written.
        for (size_t i = c.cbOut; i < sizeof out; ++i)
            ASSERT_EQ(out[i], '#') << c.tmpl;
        // Normal mode must leave the name alone whether or not the result fits.
        EXPECT_STREQ(file, name.c_str());
    }
}

TEST(ExpandTemplate, SlashModeNameThatDoesNotFitIsRefused)
{
    // A 78-character name without extension: with ".TEX" it needs 82 bytes.
    std::string name = "C:\\DOCS\\" + std::string(70, 'A');
    // The name itself fits with its terminator in 79 bytes; it is the added ".TEX" that is too
    // much for this buffer.
    CHAR file[CCHTEXT];
    std::strcpy(file, name.c_str());
    CHAR out[240];
    // Some earlier text, so that the empty string expected below must have been written by the
    // call.
    std::strcpy(out, "old");
    EXPECT_FALSE(ExpandTemplate(TRUE, "&plain %1.TEX", file, out, sizeof out));
    EXPECT_STREQ(out, "");
    // The refusal must leave the name whole: neither the slashes nor the extension may have been
    // changed by then.
    EXPECT_STREQ(file, name.c_str());

    // Normal mode does not rewrite the name, so the same file expands.
    EXPECT_TRUE(ExpandTemplate(FALSE, "%1", file, out, sizeof out));
    EXPECT_STREQ(out, name.c_str());
}

TEST(HasExtension, ExactComparison)
{
    // The extension is compared as a piece of the path and not as its last characters:
    // "C:\V1.2\PAPER" does end in ".2\PAPER", yet that is no extension. Case counts, and an empty
    // extension matches only a path that has none.
    struct Case {
        const char* path;
        const char* ext;
        BOOL has;
    } cases[] = {
        { "C:\\DOCS\\PAPER.MOR", ".MOR", TRUE },
        { "C:\\DOCS\\PAPER.mor", ".MOR", FALSE },
        { "C:\\DOCS\\PAPER.SAB", ".MOR", FALSE },
        { "C:\\DOCS\\PAPER", "", TRUE },
        { "C:\\DOCS\\PAPER.TEX", "", FALSE },
        { "C:\\V1.2\\PAPER", ".2\\PAPER", FALSE },
        { "C:\\TOOLS\\RUN.COM", ".COM", TRUE },
        { "C:\\TOOLS\\RUN.COMX", ".COM", FALSE },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasExtension(c.path, c.ext), c.has) << c.path << " " << c.ext;
}
