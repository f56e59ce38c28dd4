// SPDX-License-Identifier: GPL-2.0-or-later
// The main window as start-up builds it, and the ways the program is ended.
#include "app/shell.h"
#include "core/status.h"
#include "jobs/jobs.h"
#include "resources/ids.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

#include <string>

namespace {

// Drives the main window by mouse, keys, menu and posted or sent messages, then checks its state,
// its return values, and the boxes and alarms in the trace. No job is really started: a test
// writes a made-up session id into a job slot, and SetUp clears the slots again. Ending the
// program shows only as WM_QUIT in the queue, which quitPosted takes off, so the one window serves
// test after test.
class MainWindow : public ShellTest { };

// Compares the whole label with its mnemonic sign taken out, and gives null when no button
// matches.
QAbstractButton* button(const QString& text)
{
    for (QAbstractButton* b : ShellTest::frameWidget()->findChildren<QAbstractButton*>())
        if (b->text().remove('&') == text)
            return b;
    return nullptr;
}

// Matches the start of the label, so text after the name does not matter. The first action that
// fits wins, so the text must tell the item apart.
QAction* menuAction(const QString& text)
{
    for (QAction* a : ShellTest::frameWidget()->findChildren<QAction*>())
        if (a->text().remove('&').startsWith(text))
            return a;
    return nullptr;
}

} // namespace

TEST_F(MainWindow, DeferredInitialisationCompletesAndPlacesTheWindow)
{
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(hwndFrame, &swp));
    // The place RestoreWindowPosition chooses when the profile holds no position: on a screen 1024
    // wide, a frame of 400 starts at x = 614.
    EXPECT_EQ(swp.x, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - 10 - swp.cx);
    EXPECT_EQ(swp.y, 10);
    EXPECT_NE(WinWindowFromID(hwndFrame, FID_MENU), NULLHANDLE);
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(client(), IDB_MORVIL)));
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(client(), IDB_SABREL)));
    EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(client(), IDB_EDIT)));
    EXPECT_STRNE(szCaption, "") << "the caption is the frame's first title";
    EXPECT_NE(hwndHelp, NULLHANDLE) << "VAREK.HLP lies beside the program";
}

TEST_F(MainWindow, EndWithoutRunningJobsQuitsWithoutAQuestion)
{
    struct Case {
        const char* how;
        // A plain function pointer takes only lambdas without captures, which is enough because
        // the helpers they call are static or free functions.
        void (*press)();
    };
    const Case cases[] = {
        { "End button", [] { QTest::mouseClick(button("End  F3"), Qt::LeftButton); } },
        { "End menu item", [] { menuAction("End")->trigger(); } },
        { "F3", [] { QTest::keyClick(frameWidget(), Qt::Key_F3); } },
        { "command 107",
            [] { WinPostMsg(client(), WM_COMMAND, MPFROMSHORT(IDB_END), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0)); } },
        { "command 203", [] { WinPostMsg(client(), WM_COMMAND, MPFROMSHORT(IDM_END), MPFROM2SHORT(CMDSRC_MENU, 0)); } },
    };
    // The cases use these results without a check, so a missing widget has to end the test here.
    ASSERT_NE(frameWidget(), nullptr);
    ASSERT_NE(button("End  F3"), nullptr);
    ASSERT_NE(menuAction("End"), nullptr);
    for (const Case& c : cases) {
        c.press();
        // Each call also removes the quit it finds, so the next case has to bring one of its own.
        EXPECT_TRUE(quitPosted()) << c.how;
    }
    EXPECT_TRUE(trace("msgbox").empty());
    EXPECT_TRUE(trace("alarm").empty());
}

TEST_F(MainWindow, EndWhileAJobRunsAsksWithNoAsTheDefault)
{
    const std::pair<const char*, JobSlot*> jobs[]
        = { { "Edit", &aJobs[IX_EDIT].slot }, { "TeX", &aJobs[IX_TEX].slot }, { "Preview", &aJobs[IX_PREVIEW].slot },
              { "Print", &aJobs[IX_PRINT].slot }, { "Prescan", &aJobs[IX_PRESCAN].slot } };
    for (const auto& [name, job] : jobs) {
        // One slot is marked at a time and freed at the end of the turn, which shows that each job
        // brings the question by itself.
        job->idSession = kNoSuchSession;
        // Set up before the command, because WinSendMsg returns only when the box has been
        // answered. The command is sent, not posted, since quitPosted cannot handle a message that
        // opens a box.
        answerNextBox(Answer::enter);
        WinSendMsg(client(), WM_COMMAND, MPFROMSHORT(IDB_END), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
        EXPECT_FALSE(quitPosted()) << "job " << name;
        job->idSession = 0;
    }
    std::vector<support::TraceEvent> boxes = trace("msgbox");
    ASSERT_EQ(boxes.size(), 5u);
    for (const support::TraceEvent& box : boxes) {
        EXPECT_EQ(box.number("style"), 16676) << box;
        // Enter took the default button, and 7 is the result for No; the test that presses Yes
        // gets 6.
        EXPECT_EQ(box.number("result"), 7) << box;
        EXPECT_EQ(box.text("text"),
            "         There are still active sessions!\r\r         Do you want to terminate Varek? \r ")
            << box;
    }
    std::vector<support::TraceEvent> alarms = trace("alarm");
    EXPECT_EQ(alarms.size(), 5u) << "one note alarm each time";
    for (const support::TraceEvent& alarm : alarms)
        EXPECT_EQ(alarm.number("type"), 1) << alarm;
}

TEST_F(MainWindow, EndWhileAJobRunsQuitsOnYes)
{
    aJobs[IX_PRESCAN].slot.idSession = kNoSuchSession;
    answerNextBox(Answer::yes);
    QTest::keyClick(frameWidget(), Qt::Key_F3);
    // The key press only queues a command. The box opens while dispatchNext handles it, so
    // quitPosted may run only afterwards, when the modal loop is over.
    QMSG qmsg = dispatchNext();
    EXPECT_EQ(qmsg.msg, ULONG(WM_COMMAND));
    // F3 arrives as the menu's End command, not as the button's.
    EXPECT_EQ(SHORT1FROMMP(qmsg.mp1), IDM_END);
    EXPECT_TRUE(quitPosted());
    std::vector<support::TraceEvent> alarms = trace("alarm");
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].number("type"), 1) << alarms[0];
    ASSERT_EQ(trace("msgbox").size(), 1u);
    EXPECT_EQ(trace("msgbox")[0].number("result"), 6);
}

TEST_F(MainWindow, CloseQuitsAtOnceEvenWhileJobsRun)
{
    // With these slots marked the End command would ask first; closing the frame must not.
    aJobs[IX_TEX].slot.idSession = kNoSuchSession;
    aJobs[IX_PREVIEW].slot.idSession = kNoSuchSession;
    frameWidget()->close();
    EXPECT_TRUE(quitPosted());
    EXPECT_TRUE(trace("msgbox").empty());
}

TEST_F(MainWindow, AJobEndIsMarkedAfterAPauseInWhichTheWindowGoesOn)
{
    auto mark = [] {
        CHAR text[4] = "";
        WinQueryDlgItemText(client(), IDT_PRINT, sizeof text, text);
        return std::string(text);
    };
    auto printerEnabled = [] {
        USHORT attr = SHORT1FROMMR(WinSendMsg(WinWindowFromID(hwndFrame, FID_MENU), MM_QUERYITEMATTR,
            MPFROM2SHORT(IDM_PRINTER, TRUE), MPFROMSHORT(MIA_DISABLED)));
        return (attr & MIA_DISABLED) == 0;
    };
    // The mark and the disabled menu item stand in for what a print job leaves while it runs.
    WinSetDlgItemText(client(), IDT_PRINT, "x");
    SetMenuItem(IDM_PRINTER, MENU_DISABLE);
    // The message numbers the jobs from 1, hence the index plus 1.
    WinPostMsg(client(), WM_JOBENDED, MPFROMSHORT(IX_PRINT + 1), MPFROMSHORT(0));
    QMSG ended = dispatchNext();
    ASSERT_EQ(ended.msg, static_cast<ULONG>(WM_JOBENDED));
    // The window has handled the message and is free again: what the job
    // took away is back for the next press, and the mark follows later.
    EXPECT_TRUE(printerEnabled());
    EXPECT_EQ(mark(), "x");
    // Only dispatching lets the pause run out, so the wait handles messages until the mark
    // changes.
    EXPECT_TRUE(waitUntil([&] { return mark() == "-"; }));
}

TEST_F(MainWindow, AJobThatRunsAgainWithinThePauseKeepsItsMark)
{
    auto mark = [] {
        CHAR text[4] = "";
        WinQueryDlgItemText(client(), IDT_PRINT, sizeof text, text);
        return std::string(text);
    };
    WinSetDlgItemText(client(), IDT_PRINT, "x");
    WinPostMsg(client(), WM_JOBENDED, MPFROMSHORT(IX_PRINT + 1), MPFROMSHORT(0));
    ASSERT_EQ(dispatchNext().msg, static_cast<ULONG>(WM_JOBENDED));
    // This must fall between the job's end and the timer message: the slot is in use again when
    // the pause ends, so the old end must not overwrite the new run's mark.
    aJobs[IX_PRINT].slot.idSession = kNoSuchSession; // started again
    // SetUp emptied the count, so a timer message from an earlier test cannot satisfy this.
    EXPECT_TRUE(waitUntil([] { return dispatched(WM_TIMER) > 0; })) << "the pause ends";
    EXPECT_EQ(mark(), "x");
}

TEST_F(MainWindow, ClientAnswersItsOwnMessages)
{
    // Sending calls the window procedure directly, so these are the client's own return values and
    // the queue plays no part.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(client(), WM_ERASEBACKGROUND, MPVOID, MPVOID)), ULONG(TRUE));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(client(), WM_CONTROL, MPFROM2SHORT(IDB_FORMATTEX, BN_CLICKED), MPVOID)), 0u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(client(), HM_QUERY_KEYS_HELP, MPVOID, MPVOID)), 2107u);
    // FALSE tells the help manager that the client has shown nothing itself for this menu item.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(client(), HM_HELPSUBITEM_NOT_FOUND, MPFROMSHORT(HLPM_MENU),
                  MPFROM2SHORT(ID_MAINFRAME, IDM_USINGHELP))),
        ULONG(FALSE));
}
