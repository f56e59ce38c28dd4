// SPDX-License-Identifier: GPL-2.0-or-later
// The two prescanner buttons, clicked as a user clicks them, with real
// sessions of the stand-in tool: each button is there for its own extension,
// starts its own program on the current file, and while either prescanner
// runs both buttons reach that one session.
#include "drivepath.h"
#include "jobs/standin.h"
#include "resources/ids.h"
#include "settings/settings.h"

#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class Prescanners : public StandInTest {
protected:
    void SetUp() override
    {
        StandInTest::SetUp();
        // One stand-in for every tool; the templates tell the two apart.
        std::snprintf(programSettings.morvilArgs, CCHTEXT, "morvil %%0");
        std::snprintf(programSettings.sabrelArgs, CCHTEXT, "sabrel %%0");
        WinEnableWindow(WinWindowFromID(client(), IDB_TEX), TRUE);
        WinSendMsg(WinWindowFromID(hwndFrame, FID_MENU), MM_SETITEMATTR, MPFROM2SHORT(IDM_SELECT, TRUE),
            MPFROM2SHORT(MIA_DISABLED, 0));
    }

    void TearDown() override
    {
        StandInTest::TearDown();
        // Every session started has ended, stopped ones too, and the shell
        // has taken each end that gives Select back.
        EXPECT_TRUE(waitUntil(
            [] { return sessions("end") == sessions("start") && (selectEnabled() || sessions("stop") > 0); }));
        unsetenv("VAREK_TOOL_WAIT");
    }

    static size_t sessions(const char* op) { return support::count(trace("session"), { { "op", op } }); }

    // The current file, made in the test's directory, taken as the file
    // chooser's OK would take it: the title and the prescanner buttons follow.
    std::string currentFile(const std::string& name)
    {
        std::ofstream(dir_ / name) << "text\n";
        std::snprintf(szCurrentFile, CCHTEXT, "%s", drivePath(dir_ / name).c_str());
        WinSendMsg(client(), WM_COMMAND, MPFROMSHORT(IDM_SELECT), MPFROMSHORT(ID_REFRESH));
        return (dir_ / name).string();
    }

    // The main window's push button of that text, as the user reads it.
    static QPushButton* button(const QString& text)
    {
        for (QPushButton* b : frameWidget()->findChildren<QPushButton*>())
            if (b->text().remove('&') == text)
                return b;
        return nullptr;
    }

    static void click(const QString& text)
    {
        QPushButton* pushed = button(text);
        ASSERT_NE(pushed, nullptr) << text.toStdString();
        QTest::mouseClick(pushed, Qt::LeftButton);
    }

    static std::string mark(USHORT id)
    {
        CHAR sz[CCHTEXT];
        WinQueryDlgItemText(client(), id, sizeof sz, sz);
        return sz;
    }

    static bool selectEnabled()
    {
        HWND menu = WinWindowFromID(hwndFrame, FID_MENU);
        return !(
            SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(IDM_SELECT, TRUE), MPFROMSHORT(MIA_DISABLED)))
            & MIA_DISABLED);
    }
};

struct PressCase {
    const char* file;
    const char* button; // the one the file's extension enables
    const char* other;
    const char* program; // the first word of its template
};

void PrintTo(const PressCase& c, std::ostream* os)
{
    *os << c.button;
}

class PressedPrescanner : public Prescanners, public ::testing::WithParamInterface<PressCase> { };

TEST_P(PressedPrescanner, StartsItsOwnProgramOnTheCurrentFile)
{
    const PressCase& c = GetParam();
    std::string file = currentFile(c.file);
    ASSERT_TRUE(button(c.button)->isEnabled());
    ASSERT_FALSE(button(c.other)->isEnabled());
    holdTools();

    click(c.button);
    ASSERT_TRUE(waitUntil([this] { return runs().size() == 1; }));
    std::vector<std::string> run = runs()[0];
    std::vector<std::string> args(run.begin() + 1, run.end());
    EXPECT_EQ(args, (std::vector<std::string> { c.program, file }));
    EXPECT_FALSE(selectEnabled()) << "no other file is chosen while a prescanner runs";
    for (USHORT id : { IDT_EDIT, IDT_TEX, IDT_PREVIEW, IDT_PRINT })
        EXPECT_EQ(mark(id), "-") << "the Prescan job has no mark, and nothing else runs";
    // The other button cannot be clicked.
    click(c.other);
    release();
    ASSERT_TRUE(waitUntil([] { return selectEnabled(); })) << "the end gives Select back";
    EXPECT_EQ(runs().size(), 1u);
    EXPECT_EQ(sessions("start"), 1u);
    EXPECT_TRUE(trace("msgbox").empty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, PressedPrescanner,
    ::testing::Values(
        PressCase { "PAPER.MOR", "Mor", "SAB", "morvil" }, PressCase { "PAPER.SAB", "SAB", "Mor", "sabrel" }),
    [](const auto& info) { return std::string(info.param.button); });

TEST_F(Prescanners, AFileOfNeitherExtensionLeavesBothButtonsDisabled)
{
    for (const char* name : { "PAPER.TEX", "PAPER.mor", "PAPER.Sab", "MOR", "PAPER.MOR.TEX" }) {
        currentFile(name);
        EXPECT_FALSE(button("Mor")->isEnabled()) << name;
        EXPECT_FALSE(button("SAB")->isEnabled()) << name;
        click("Mor");
        click("SAB");
    }
    quitPosted();
    EXPECT_TRUE(runs().empty()) << "a disabled button starts nothing";
}

// A prescanner marks what TeX, the previewer and the printer show as out of
// date: the running TeX job's mark says so.
TEST_F(Prescanners, APrescannerMarksTheRunningTexJobOutOfDate)
{
    currentFile("PAPER.MOR");
    std::ofstream(dir_ / "PAPER.TEX") << "\\bye\n";
    holdTools();
    click("TeX");
    ASSERT_TRUE(waitUntil([this] { return mark(IDT_TEX) == "x" && runs().size() == 1; }));
    click("Mor");
    ASSERT_TRUE(waitUntil([this] { return runs().size() == 2; }));
    EXPECT_EQ(runs()[1].at(1), "morvil");
    EXPECT_EQ(mark(IDT_TEX), "!");
    EXPECT_EQ(mark(IDT_PREVIEW), "-") << "only running jobs are marked";
}

// Both prescanners share one job: with Sabrel running, the Morvil button
// does not start Morvil but reaches the Sabrel session. Without a display
// it has no window to bring forward, so it is stopped, and that is said.
TEST_F(Prescanners, WhileOneRunsTheOtherButtonReachesItsSession)
{
    currentFile("PAPER.SAB");
    holdTools();
    click("SAB");
    ASSERT_TRUE(waitUntil([this] { return runs().size() == 1; }));
    currentFile("PAPER.MOR");
    ASSERT_TRUE(button("Mor")->isEnabled());

    answerNextBox(Answer::enter);
    click("Mor");
    ASSERT_TRUE(waitUntil([] { return sessions("stop") == 1; }));
    std::vector<support::TraceEvent> started = support::having(trace("session"), { { "op", "start" } });
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(support::count(trace("session"), { { "op", "select" }, { "id", started[0].number("id") } }), 1u);
    EXPECT_EQ(support::count(trace("session"), { { "op", "stop" }, { "id", started[0].number("id") } }), 1u);
    EXPECT_FALSE(trace("msgbox").empty()) << "the failed selection is reported";
    ASSERT_TRUE(waitUntil([] { return sessions("end") == 1; }));
    EXPECT_EQ(runs().size(), 1u) << "Morvil never ran";
    EXPECT_EQ(runs()[0].at(1), "sabrel");
}

} // namespace
