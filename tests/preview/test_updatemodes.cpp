// SPDX-License-Identifier: GPL-2.0-or-later
// The preview update modes from every state, the previewer check from both
// of its callers, and the refresh that a TeX run triggers.
#include "preview/previewtest.h"

#include "preview/preview.h"
#include "resources/ids.h"
#include "settings/settings.h"
#include "support/wait.h"

#include <cstring>
#include <filesystem>
#include <fstream>

using previewtest::posted;
using previewtest::PreviewTest;

namespace {

// The state of the three menu items, by number: 223 is IDM_DRAGDROP, 222 is IDM_RESTART and 221 is
// IDM_MINMAX. Only 221 has its enabled state here, because the mode commands change it; the
// previewer check tests the other two on their own.
struct Marks {
    bool checked223, checked222, checked221, enabled221;
    bool operator==(const Marks&) const = default;
};

// Lets a failed comparison print each item's state in words instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Marks& m)
{
    return out << "223 " << (m.checked223 ? "checked" : "unchecked") << ", 222 "
               << (m.checked222 ? "checked" : "unchecked") << ", 221 " << (m.checked221 ? "checked" : "unchecked")
               << (m.enabled221 ? " enabled" : " disabled");
}

// The options, the previewer flag and the menu are global state that the tests share with the code
// they test, so each row of a table sets all that it depends on and takes nothing over from the
// row before.
class UpdateModes : public PreviewTest {
protected:
    // A state as the menu shows it.
    void enter(SHORT update, SHORT minMax, bool enabled221)
    {
        // Mode 1 is by Drag&Drop and mode 2 is by restart; in mode 0 neither item is checked. The
        // options and the check marks are set together, as a command expects to find them in
        // agreement.
        optionSettings.previewUpdate = update;
        optionSettings.previewMinMax = minMax;
        previewerIsDvipm = 1;
        setItemAttr(IDM_DRAGDROP, update == 1, false);
        setItemAttr(IDM_RESTART, update == 2, false);
        // The last argument of setItemAttr() means disabled, hence the negation here and false for
        // the two items above.
        setItemAttr(IDM_MINMAX, minMax == 1, !enabled221);
    }

    Marks marks()
    {
        // The values stand in the order of the fields of Marks: 223, 222, 221, then whether 221 is
        // enabled, which is the absence of MIA_DISABLED.
        return { (itemAttr(IDM_DRAGDROP) & MIA_CHECKED) != 0, (itemAttr(IDM_RESTART) & MIA_CHECKED) != 0,
            (itemAttr(IDM_MINMAX) & MIA_CHECKED) != 0, (itemAttr(IDM_MINMAX) & MIA_DISABLED) == 0 };
    }
};

TEST_F(UpdateModes, CommandsFromEveryState)
{
    // For example, { 2, 0, false, IDM_DRAGDROP } starts in restart mode with min/max off and
    // disabled, and has to end in mode 1 with min/max on, checked and enabled again. Mode 2 with
    // min/max enabled also occurs, because the check after the program file dialog enables the
    // item whatever the mode. There is no row for IDM_MINMAX in mode 2 with the item disabled, as
    // the menu does not offer it then.
    struct Case {
        SHORT update, minMax;
        bool enabled221;
        USHORT command;
        SHORT expectUpdate, expectMinMax;
        Marks expect;
    } cases[] = {
        // by Drag&Drop switches min/max on when it enters state 1, off when it leaves it.
        { 0, 0, true, IDM_DRAGDROP, 1, 1, { true, false, true, true } },
        { 0, 1, true, IDM_DRAGDROP, 1, 1, { true, false, true, true } },
        { 1, 0, true, IDM_DRAGDROP, 0, 0, { false, false, false, true } },
        { 1, 1, true, IDM_DRAGDROP, 0, 0, { false, false, false, true } },
        { 2, 0, false, IDM_DRAGDROP, 1, 1, { true, false, true, true } },
        { 2, 1, true, IDM_DRAGDROP, 1, 1, { true, false, true, true } },
        // by restart always switches min/max off, and disables it in state 2.
        { 0, 0, true, IDM_RESTART, 2, 0, { false, true, false, false } },
        { 0, 1, true, IDM_RESTART, 2, 0, { false, true, false, false } },
        { 1, 0, true, IDM_RESTART, 2, 0, { false, true, false, false } },
        { 1, 1, true, IDM_RESTART, 2, 0, { false, true, false, false } },
        { 2, 0, false, IDM_RESTART, 0, 0, { false, false, false, true } },
        { 2, 1, true, IDM_RESTART, 0, 0, { false, false, false, true } },
        // min/max toggles alone, whatever the mode.
        { 0, 0, true, IDM_MINMAX, 0, 1, { false, false, true, true } },
        { 0, 1, true, IDM_MINMAX, 0, 0, { false, false, false, true } },
        { 1, 0, true, IDM_MINMAX, 1, 1, { true, false, true, true } },
        { 1, 1, true, IDM_MINMAX, 1, 0, { true, false, false, true } },
        { 2, 1, true, IDM_MINMAX, 2, 0, { false, true, false, true } },
    };
    for (const Case& c : cases) {
        enter(c.update, c.minMax, c.enabled221);
        EXPECT_EQ(PreviewOptionCommand(c.command), nullptr);
        SCOPED_TRACE(
            testing::Message() << "state " << c.update << " min/max " << c.minMax << ", command " << c.command);
        EXPECT_EQ(optionSettings.previewUpdate, c.expectUpdate);
        EXPECT_EQ(optionSettings.previewMinMax, c.expectMinMax);
        // The options and the menu are compared separately: a command that changed only one of
        // them would leave the menu showing a mode that is not in force.
        EXPECT_EQ(marks(), c.expect);
    }
}

TEST_F(UpdateModes, PreviewerCheckFromBothCallers)
{
    // The two callers differ only for a DVIPM path. With mode 2 and min/max disabled, the check at
    // start-up leaves item 221 disabled, while the check after the dialog enables it. The rows
    // also fix what counts as DVIPM: before .EXE the name may have a prefix, so MYDVIPM.EXE
    // passes, but without an extension it must be exactly DVIPM, so MYDVIPM fails.
    struct Case {
        const char* path;
        USHORT caller;
        SHORT update, minMax;
        Marks before;
        bool disabledBefore; // 222 and 223 disabled (a non-DVIPM previewer before)
        USHORT expectDvipm;
        const char* expectPath;
        SHORT expectUpdate, expectMinMax;
        Marks expect;
        bool expectDisabled; // 222 and 223
    } cases[] = {
        // At start-up a DVIPM path leaves the items as the stored options set them.
        { "c:\\emtex\\dvipm.exe", CHECK_AT_STARTUP, 1, 1, { true, false, true, true }, false, 1, "C:\\EMTEX\\DVIPM.EXE",
            1, 1, { true, false, true, true }, false },
        { "C:\\TOOLS\\MYDVIPM.EXE", CHECK_AT_STARTUP, 2, 0, { false, true, false, false }, false, 1,
            "C:\\TOOLS\\MYDVIPM.EXE", 2, 0, { false, true, false, false }, false },
        // A program whose file name is DVIPM, as Linux programs have no extension.
        { "c:\\usr\\bin\\dvipm", CHECK_AT_STARTUP, 1, 1, { true, false, true, true }, false, 1, "C:\\USR\\BIN\\DVIPM",
            1, 1, { true, false, true, true }, false },
        { "H:\\BIN\\DviPm", CHECK_AFTER_PROGRAMS, 0, 0, { false, false, false, false }, true, 1, "H:\\BIN\\DVIPM", 0, 0,
            { false, false, false, true }, false },
        // Only the file name counts, and all of it.
        { "C:\\DVIPM\\XDVI", CHECK_AT_STARTUP, 1, 1, { true, false, true, true }, false, 0, "C:\\DVIPM\\XDVI", 0, 0,
            { false, false, false, false }, true },
        { "C:\\USR\\BIN\\MYDVIPM", CHECK_AT_STARTUP, 1, 1, { true, false, true, true }, false, 0,
            "C:\\USR\\BIN\\MYDVIPM", 0, 0, { false, false, false, false }, true },
        { "C:\\USR\\BIN\\DVIPM.SH", CHECK_AT_STARTUP, 1, 1, { true, false, true, true }, false, 0,
            "C:\\USR\\BIN\\DVIPM.SH", 0, 0, { false, false, false, false }, true },
        // Any other previewer unchecks and disables all three and resets both options.
        { "", CHECK_AT_STARTUP, 1, 1, { true, false, true, true }, false, 0, "", 0, 0, { false, false, false, false },
            true },
        { "c:\\tex\\xdvi.exe", CHECK_AFTER_PROGRAMS, 2, 0, { false, true, false, false }, false, 0, "C:\\TEX\\XDVI.EXE",
            0, 0, { false, false, false, false }, true },
        { "C:\\EMTEX\\DVIPM.EX", CHECK_AT_STARTUP, 1, 0, { true, false, false, true }, false, 0, "C:\\EMTEX\\DVIPM.EX",
            0, 0, { false, false, false, false }, true },
        // After the program-file dialog a DVIPM path enables all three; check marks stay.
        { "c:\\emtex\\dvipm.exe", CHECK_AFTER_PROGRAMS, 0, 0, { false, false, false, false }, true, 1,
            "C:\\EMTEX\\DVIPM.EXE", 0, 0, { false, false, false, true }, false },
        { "c:\\emtex\\dvipm.exe", CHECK_AFTER_PROGRAMS, 2, 0, { false, true, false, false }, false, 1,
            "C:\\EMTEX\\DVIPM.EXE", 2, 0, { false, true, false, true }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "path \"" << c.path << "\", caller " << c.caller);
        // The check changes the path in place to upper case, so the buffer is filled again for
        // each row and compared afterwards with expectPath.
        std::strcpy(programSettings.previewerProgram, c.path);
        optionSettings.previewUpdate = c.update;
        optionSettings.previewMinMax = c.minMax;
        // The flag starts with the opposite of the expected value, so a check that did not set it
        // would fail in every row.
        previewerIsDvipm = 1 - c.expectDvipm;
        setItemAttr(IDM_DRAGDROP, c.before.checked223, c.disabledBefore);
        setItemAttr(IDM_RESTART, c.before.checked222, c.disabledBefore);
        // Item 221 takes its disabled state from before.enabled221 and not from disabledBefore,
        // because restart mode disables it even with a DVIPM previewer.
        setItemAttr(IDM_MINMAX, c.before.checked221, !c.before.enabled221);

        CheckPreviewerIsDvipm(c.caller);
        EXPECT_EQ(previewerIsDvipm, c.expectDvipm);
        EXPECT_STREQ(programSettings.previewerProgram, c.expectPath);
        EXPECT_EQ(optionSettings.previewUpdate, c.expectUpdate);
        EXPECT_EQ(optionSettings.previewMinMax, c.expectMinMax);
        EXPECT_EQ(marks(), c.expect);
        // marks() tells nothing about whether 223 and 222 are enabled, so that is compared here.
        EXPECT_EQ((itemAttr(IDM_DRAGDROP) & MIA_DISABLED) != 0, c.expectDisabled);
        EXPECT_EQ((itemAttr(IDM_RESTART) & MIA_DISABLED) != 0, c.expectDisabled);
    }
}

TEST_F(UpdateModes, RefreshAfterASuccessfulTeXRun)
{
    // Mode 1 posts a refresh only if the previewer is DVIPM, and mode 0 posts nothing. Mode 2
    // posts the Preview command whether previewRunning is 1 or 0.
    struct Case {
        SHORT update;
        USHORT dvipm;
        ULONG previewRunning;
        std::vector<ULONG> commands; // what is posted to the client: mp1 of WM_COMMAND, or WM_REFRESHPREVIEW
        size_t alarms;
    } cases[] = {
        { 1, 1, 1, { WM_REFRESHPREVIEW }, 0 }, // the drop refresh request
        { 1, 0, 1, {}, 0 },
        { 0, 1, 1, {}, 0 },
        { 2, 1, 1, { MAKEULONG(IDB_PREVIEW, 0) }, 2 }, // a plain Preview command after two alarms
        { 2, 1, 0, { MAKEULONG(IDB_PREVIEW, 0) }, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.update << ", DVIPM " << c.dvipm);
        // Each row compares the complete list of messages and the exact number of alarms, so it
        // has to begin without those of the row before: the second row expects no message although
        // the first one caused a WM_REFRESHPREVIEW.
        SetUp();
        optionSettings.previewUpdate = c.update;
        previewerIsDvipm = c.dvipm;
        TriggerPreviewRefresh(c.previewRunning);
        // The restart waits for its timer while the stopped previewer ends.
        std::vector<ULONG> commands;
        // Runs again until enough messages have come. posted() gives the whole list each time, so
        // the result is cleared first, or a message would be counted once per try. For a row that
        // expects none, the first try already succeeds.
        auto collect = [&] {
            drain();
            commands.clear();
            for (const auto& p : posted())
                if (p.msg == WM_COMMAND || p.msg == WM_REFRESHPREVIEW) {
                    // A command is recorded by its mp1, which has the command id in the low word,
                    // and a refresh request by its message number, so both kinds fit in one list
                    // and their order is kept.
                    commands.push_back(p.msg == WM_COMMAND ? p.mp1 : p.msg);
                    EXPECT_EQ(p.mp2, 0u);
                }
            return commands.size() >= c.commands.size();
        };
        ASSERT_TRUE(support::waitUntil(collect));
        // The wait ends with at least the expected number of messages; this comparison also
        // rejects extra ones and a wrong order.
        EXPECT_EQ(commands, c.commands);
        auto alarms = trace("alarm");
        ASSERT_EQ(alarms.size(), c.alarms);
        if (c.alarms == 2) {
            EXPECT_EQ(alarms[0].number("type"), 1) << "WA_NOTE first";
            EXPECT_EQ(alarms[1].number("type"), 0) << "then WA_WARNING";
        }
    }
}

TEST_F(UpdateModes, ReloadLooksForTheDviFileBesideTheTeXFile)
{
    // The file is made once for all rows. MISSING.DVI is left out on purpose, for the row that
    // expects a message.
    std::filesystem::create_directories(previewtest::driveC() + "/DOCS");
    std::ofstream(previewtest::driveC() + "/DOCS/PAPER.DVI") << "dvi";

    // No window belongs to session 7: nothing is dropped, so the running
    // previewer's mark says "!", whatever it said before.
    struct Case {
        // The name of the DVI file comes from that of the TeX file: C:/DOCS/MISSING.TEX leads to
        // C:/DOCS/MISSING.DVI, which the message has to name. The three marks before the reload
        // show that the result does not depend on the old one, and session 0 gives the same mark
        // as session 7.
        const char* texFile;
        USHORT session;
        const char* markBefore;
        const char* expectMark;
        const char* expectMessage; // part of the message box text, or nullptr for none
    } cases[] = {
        { "C:/DOCS/PAPER.TEX", 7, "!", "!", nullptr },
        { "C:/DOCS/PAPER.TEX", 7, "x", "!", nullptr },
        { "C:/DOCS/PAPER.TEX", 7, "-", "!", nullptr },
        { "C:/DOCS/PAPER.TEX", 0, "!", "!", nullptr },
        { "C:/DOCS/MISSING.TEX", 7, "!", "!", "C:/DOCS/MISSING.DVI" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.texFile << ", session " << c.session << ", mark " << c.markBefore);
        SetUp();
        WinSetDlgItemText(client(), IDT_PREVIEW, c.markBefore);
        ReloadPreview(c.session, c.texFile);
        CHAR mark[4] = "";
        WinQueryDlgItemText(client(), IDT_PREVIEW, sizeof mark, mark);
        EXPECT_STREQ(mark, c.expectMark);
        auto boxes = trace("msgbox");
        if (c.expectMessage) {
            // This has to stop the test on a mismatch, because the next line reads the first
            // element.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(boxes[0].mentions("text", c.expectMessage)) << boxes[0];
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        for (const auto& p : posted())
            EXPECT_NE(p.msg, static_cast<ULONG>(DM_DROP)) << "no window, no drop";
    }
}

} // namespace
