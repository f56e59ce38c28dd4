// SPDX-License-Identifier: GPL-2.0-or-later
// Status marks, the OS/2 error report and the drive check.
#include "app/shell.h"
#include "core/status.h"
#include "jobs/jobs.h"
#include "resources/ids.h"

#include <string>

namespace {

// Exercises the status marks, the OS/2 error box and the drive check against the shell's window.
// The fixture puts a known text into the four status fields, and marks() reads them back as one
// string that a test can compare. Message boxes and alarms are observed through the trace, and the
// answer to a box is arranged before the call that opens it. Table-driven tests call SetUp again
// for each row to start afresh.
class Status : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // A dash in each field is the starting point, so marks() gives four dashes until something
        // is marked.
        for (ULONG id : { IDT_EDIT, IDT_TEX, IDT_PREVIEW, IDT_PRINT })
            WinSetDlgItemText(client(), id, "-");
    }

    // Joins the fields in the fixed order edit, TeX, preview, print, so the position of a
    // character tells which field it came from.
    static std::string marks()
    {
        std::string result;
        for (ULONG id : { IDT_EDIT, IDT_TEX, IDT_PREVIEW, IDT_PRINT }) {
            CHAR sz[CCHTEXT];
            WinQueryDlgItemText(client(), id, sizeof sz, sz);
            result += sz;
        }
        return result;
    }
};

} // namespace

TEST_F(Status, MarkOutOfDateMarksOnlyRunningSelectedJobs)
{
    struct Case {
        ULONG edit, tex, preview, print; // running flags
        BOOL fEdit, fTex, fPreview, fPrint;
        const char* marks; // fields 112 to 115 afterwards
    };
    // In the first row only the preview runs and all four are selected, so only the third field
    // changes: --!-. In the third row all four run but only TeX and print are selected, which
    // gives -!-!.
    const Case cases[] = {
        { 0, 0, 1, 0, 1, 1, 1, 1, "--!-" },
        { 0, 0, 0, 0, 1, 1, 1, 1, "----" },
        { 1, 1, 1, 1, 0, 1, 0, 1, "-!-!" },
        { 1, 1, 1, 1, 1, 1, 1, 1, "!!!!" },
        { 1, 0, 0, 1, 1, 0, 1, 0, "!---" },
        { 1, 1, 1, 1, 0, 0, 0, 0, "----" },
    };
    for (const Case& c : cases) {
        // The marks of the row before would otherwise remain in the fields.
        SetUp();
        // kNoSuchSession makes a job count as running, and 0 as idle; no real session is started.
        aJobs[IX_EDIT].slot.idSession = c.edit ? kNoSuchSession : 0;
        aJobs[IX_TEX].slot.idSession = c.tex ? kNoSuchSession : 0;
        aJobs[IX_PREVIEW].slot.idSession = c.preview ? kNoSuchSession : 0;
        aJobs[IX_PRINT].slot.idSession = c.print ? kNoSuchSession : 0;
        MarkOutOfDate(c.fEdit, c.fTex, c.fPreview, c.fPrint);
        EXPECT_EQ(marks(), c.marks);
    }
}

TEST_F(Status, MarkOutOfDateIgnoresThePrescanJob)
{
    // The prescan job has no status field, so even with all four selected its running must leave
    // no mark.
    aJobs[IX_PRESCAN].slot.idSession = kNoSuchSession;
    MarkOutOfDate(TRUE, TRUE, TRUE, TRUE);
    EXPECT_EQ(marks(), "----");
}

TEST_F(Status, ReportOs2ErrorShowsTheLowWordWithLineAndModule)
{
    struct Case {
        ULONG code;
        ULONG line;
        const char* file;
        const char* text;
    };
    // Only the low 16 bits of the code are shown: 65538 is 65536 + 2 and gives 2, while the line
    // number 99999 appears in full. In the fourth row 38 characters precede the name, the name has
    // 39 and the closing part 2, so 79 characters and the NUL fill 80 bytes. The longer name in
    // the last row loses its end and the closing bracket.
    const Case cases[] = {
        { 5, 1234, "varekr", "OS2-Error: 5  ( Line: 1234, File varekr )" },
        { 65538, 7, "varekp", "OS2-Error: 2  ( Line: 7, File varekp )" },
        { 0xFFFFFFFF, 99999, "vareku", "OS2-Error: 65535  ( Line: 99999, File vareku )" },
        // The longest module name that fits after a five-digit code and line.
        { 65535, 65535, "abcdefghijklmnopqrstuvwxyzabcdefghijklm",
            "OS2-Error: 65535  ( Line: 65535, File abcdefghijklmnopqrstuvwxyzabcdefghijklm )" },
        // A longer one is cut at the end of the 80-byte text.
        { 65535, 65535, "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopq",
            "OS2-Error: 65535  ( Line: 65535, File abcdefghijklmnopqrstuvwxyzabcdefghijklmno" },
    };
    for (const Case& c : cases) {
        SetUp();
        // The answer has to be arranged first, because the call below returns only once the box
        // has been closed.
        answerNextBox(Answer::enter);
        EXPECT_EQ(ReportOs2Error(c.code, c.line, c.file), ULONG(MBID_OK)) << c.text;
        std::vector<support::TraceEvent> boxes = trace("msgbox");
        ASSERT_EQ(boxes.size(), 1u) << c.text;
        EXPECT_EQ(boxes[0].text("text"), c.text) << boxes[0];
        EXPECT_EQ(boxes[0].number("style"), 16448) << boxes[0];
        EXPECT_EQ(boxes[0].text("caption"), szCaption) << boxes[0];
    }
}

TEST_F(Status, ReportOs2ErrorWithAZeroLowWordShowsNothing)
{
    // With nothing in the low word the code comes back unchanged, high word included, and no box
    // needs an answer.
    for (ULONG code : { 0x00000000u, 0x00010000u, 0xFFFF0000u }) {
        EXPECT_EQ(ReportOs2Error(code, 10, "varekp"), code);
    }
    EXPECT_TRUE(trace("msgbox").empty());
}

TEST_F(Status, CheckDrive)
{
    struct Case {
        const char* name;
        BOOL result;
        int alarms;
        const char* message; // nullptr: no box
    };
    // One letter and 78 more make 79 characters, the longest name an 80-byte buffer can hold with
    // its NUL.
    const std::string longName = "C" + std::string(78, 'x');
    // The colon in second place decides, not the letter before it: "?:" passes. An empty name
    // sounds the alarm without a box, and other names without a drive get the box without an
    // alarm.
    const Case cases[] = {
        { "C:\\EMTEX\\TEXP.EXE", TRUE, 0, nullptr },
        { "?:", TRUE, 0, nullptr },
        { "", FALSE, 1, nullptr },
        { "\\EMTEX\\TEXP.EXE", FALSE, 0, "         \\EMTEX\\TEXP.EXE\r         Filename must include drive! \r" },
        { "X", FALSE, 0, "         X\r         Filename must include drive! \r" },
        { "/usr/bin/tex", FALSE, 0, "         /usr/bin/tex\r         Filename must include drive! \r" },
        { longName.c_str(), FALSE, 0, nullptr },
    };
    for (const Case& c : cases) {
        SetUp();
        // The long name's row has no message of its own because its text is put together below, so
        // it is recognised here by comparing contents.
        bool box = c.message || c.name == longName;
        if (box)
            answerNextBox(Answer::enter);
        EXPECT_EQ(CheckDrive(c.name), c.result) << c.name;
        EXPECT_EQ(int(trace("alarm").size()), c.alarms) << c.name;
        std::vector<support::TraceEvent> boxes = trace("msgbox");
        ASSERT_EQ(boxes.size(), box ? 1u : 0u) << c.name;
        if (!box)
            continue;
        // For the long name the message has 9 + 79 + 40 = 128 characters, and the box must show it
        // uncut.
        std::string expected
            = c.message ? c.message : "         " + longName + "\r         Filename must include drive! \r";
        EXPECT_EQ(boxes[0].text("text"), QString::fromStdString(expected)) << boxes[0];
        EXPECT_EQ(boxes[0].number("style"), 16448) << boxes[0];
    }
}
