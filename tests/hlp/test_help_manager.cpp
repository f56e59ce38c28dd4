// SPDX-License-Identifier: GPL-2.0-or-later
// The help manager in the PM core with the shell's own resources: its main
// window template, menu, help tables and dialogs, and VAREK.HLP found beside
// the program. The client procedure answers the help manager as the shell's
// main window does.
#include "base/processwide.h"
#include "hlp/help_window.h"
#include "pm/queue.h"
#include "pm/window.h"
#include "support/pm.h"
#include "support/wait.h"
#include "trace/trace.h"

#include <os2/os2.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>

using os2::hlp::HelpWindow;
using os2::hlp::Page;

namespace {

// Each test loads a frame from the shell's resources, creates a help instance for it and asks for
// help by key, mouse, menu or message. The help manager finds the panel in the help tables or asks
// ClientProc, and the outcome is read from the Qt help window through shows(). Most requests are
// answered while messages are processed, so tests wait with runUntil(). The environment sets this
// anchor and registers the client class once, before the fixture loads any window.
HAB hab;
// Counts how often the help manager found no help table entry and asked the client. Tests expect 0
// where a table names the panel and 1 where the main window's extended help is the fallback.
// SetUp() clears it.
int notFoundAsked;

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case HM_HELPSUBITEM_NOT_FOUND:
        ++notFoundAsked;
        // FALSE says the client showed nothing itself, so the help manager goes on to the extended
        // help, panel 2100.
        return MRFROMLONG(FALSE);
    case HM_QUERY_KEYS_HELP:
        // The reply is the id of the keys help panel, which HelpMenuItems expects to see after
        // "Keys help".
        return MRFROMSHORT(2107);
    case WM_ERASEBACKGROUND:
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A dialog associates the help instance whose handle its creation parameter
// points at, as the shell's dialogs do.
MRESULT EXPENTRY DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_INITDLG) {
        // The creation parameter is the address of the handle, not the handle itself, so the
        // variable must still exist when the dialog is initialised.
        WinAssociateHelpInstance(*static_cast<HWND*>(PVOIDFROMMP(mp2)), hwnd);
        return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

bool runUntil(const std::function<bool()>& done)
{
    return support::runUntil(done, std::chrono::seconds(10));
}

// Finds the help window even while it is hidden, so a null result means that none exists.
// TearDown() relies on this; shows() tests visibility separately.
HelpWindow* helpWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* help = dynamic_cast<HelpWindow*>(widget))
            return help;
    return nullptr;
}

bool shows(const Page& page)
{
    HelpWindow* help = helpWindow();
    return help && help->isVisible() && help->page() == page;
}

Page panel(uint16_t id)
{
    return Page { Page::Kind::panel, id };
}

QWidget* widgetOf(HWND hwnd)
{
    os2::pm::Window* window = os2::processWide<os2::pm::WindowTable>().find(hwnd);
    return window ? window->widget.data() : nullptr;
}

// The whole text must match, including the "&" mnemonic and the key name after the tab, as in
// "&Select...\tF4". Returns null when no action has it.
QAction* menuAction(HWND frame, const QString& text)
{
    for (QAction* action : widgetOf(frame)->findChildren<QAction*>())
        if (action->text() == text)
            return action;
    return nullptr;
}

class Environment : public support::PmEnvironment {
public:
    Environment()
        : support::PmEnvironment("")
    {
    }

private:
    void prepare() override
    {
        hab = anchor();
        ASSERT_TRUE(WinRegisterClass(hab, "VAREK", ClientProc, CS_SIZEREDRAW, 0));
    }
};

// Initialising this variable registers the environment before main() starts the tests. GoogleTest
// takes ownership of the object and deletes it.
const auto* environment = ::testing::AddGlobalTestEnvironment(new Environment);

class HelpManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, 1000, nullptr);
        ASSERT_NE(frame_, NULLHANDLE);
        client_ = WinWindowFromID(frame_, FID_CLIENT);
        WinLoadMenu(frame_, NULLHANDLE, 1112);
        // A menu loaded after the frame was made appears only once the frame is told to update for
        // it.
        WinSendMsg(frame_, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), 0);
        WinQueryWindowText(frame_, sizeof caption_, caption_);
        WinSetWindowPos(frame_, HWND_TOP, 10, 10, 0, 0, SWP_SHOW | SWP_ACTIVATE);
        // Cleared last, so that nothing asked while the window was set up is counted.
        notFoundAsked = 0;
    }

    void TearDown() override
    {
        // The instance goes first, while the frame it serves still exists; then the frame's
        // association is cleared and the frame destroyed. The final check proves that no help
        // window outlives its instance.
        if (help_)
            WinDestroyHelpInstance(help_);
        WinAssociateHelpInstance(NULLHANDLE, frame_);
        WinDestroyWindow(frame_);
        EXPECT_EQ(helpWindow(), nullptr);
    }

    // Creates the help instance as the shell does at start-up.
    void createHelp(const char* library = "VAREK.HLP")
    {
        HELPINIT hi = {};
        hi.cb = 44;
        hi.ulReturnCode = 0;
        hi.pszTutorialName = nullptr;
        // 0xFFFF in the high word marks the value as a resource id held in the low word, here help
        // table 1, instead of a pointer to a table.
        hi.phtHelpTable = MAKEULONG(1, 0xFFFF);
        hi.hmodHelpTableModule = 0;
        hi.pszHelpWindowTitle = caption_;
        hi.fShowPanelId = CMIC_HIDE_PANEL_ID;
        hi.pszHelpLibraryName = const_cast<PSZ>(library);
        help_ = WinCreateHelpInstance(hab, &hi);
        // hi is local, so the code is copied out for tests that expect creation to fail.
        returnCode_ = hi.ulReturnCode;
        if (help_) {
            ASSERT_TRUE(WinAssociateHelpInstance(help_, frame_));
        }
    }

    void pressF1(HWND focus)
    {
        WinSetFocus(HWND_DESKTOP, focus);
        // The key goes to the widget that really holds the focus, as a typed key would. With no
        // focus widget, for instance when the window is not active, it goes to the requested
        // window.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : widgetOf(focus), Qt::Key_F1);
    }

    HWND frame_ = NULLHANDLE;
    HWND client_ = NULLHANDLE;
    HWND help_ = NULLHANDLE;
    ULONG returnCode_ = 0;
    CHAR caption_[80] = "";
};

} // namespace

TEST_F(HelpManager, F1OnTheMainWindowShowsItsExtendedHelp)
{
    createHelp();
    ASSERT_NE(help_, NULLHANDLE);
    pressF1(client_);
    ASSERT_TRUE(runUntil([] { return shows(panel(2100)); }));
    // The panel appeared only after the client had been asked once and had declined.
    EXPECT_EQ(notFoundAsked, 1);
    EXPECT_EQ(helpWindow()->windowTitle(), QString(caption_));
}

TEST_F(HelpManager, F1OnAFormatButtonShowsItsPanel)
{
    createHelp();
    pressF1(WinWindowFromID(client_, 108));
    ASSERT_TRUE(runUntil([] { return shows(panel(2121)); }));
    pressF1(WinWindowFromID(client_, 109));
    ASSERT_TRUE(runUntil([] { return shows(panel(2122)); }));
    EXPECT_EQ(notFoundAsked, 0);
}

TEST_F(HelpManager, HelpButtonShowsTheMainWindowsHelp)
{
    createHelp();
    QTest::mouseClick(widgetOf(WinWindowFromID(client_, 105)), Qt::LeftButton);
    ASSERT_TRUE(runUntil([] { return shows(panel(2100)); }));
    EXPECT_EQ(notFoundAsked, 1);
}

TEST_F(HelpManager, F1OnAMenuItemShowsItsPanel)
{
    createHelp();
    struct Case {
        const char* menu;
        const char* item; // nullptr: the menu itself, with no item highlighted
        uint16_t panel;
    } cases[] = {
        { "&File", "&Select...\tF4", 2111 },
        { "&Help", "&Keys help...", 2106 },
        { "&Options", "&update Preview", 2123 },
        { "&Settings", nullptr, 2117 },
    };
    for (const Case& c : cases) {
        QMenu* menu = menuAction(frame_, c.menu)->menu();
        ASSERT_NE(menu, nullptr) << c.menu;
        menu->popup(QPoint(20, 20));
        // Without an active item the request concerns the menu itself, which has its own panel,
        // such as 2117 for Settings.
        if (c.item)
            menu->setActiveAction(menuAction(frame_, c.item));
        QTest::keyClick(menu, Qt::Key_F1);
        // The panels differ from case to case, so a page left from the case before cannot satisfy
        // this.
        EXPECT_TRUE(runUntil([&] { return shows(panel(c.panel)); })) << c.menu;
        EXPECT_FALSE(menu->isVisible()) << c.menu;
    }
    EXPECT_EQ(notFoundAsked, 0);
}

TEST_F(HelpManager, HelpMenuItems)
{
    createHelp();
    struct Case {
        const char* item;
        Page page;
    } cases[] = {
        { "&Keys help...", panel(2107) },
        { "Help &index...", Page { Page::Kind::index, 0 } },
        { "&General help...", panel(2100) },
    };
    for (const Case& c : cases) {
        QAction* action = menuAction(frame_, c.item);
        ASSERT_NE(action, nullptr) << c.item;
        action->trigger();
        EXPECT_TRUE(runUntil([&] { return shows(c.page); })) << c.item;
    }
}

TEST_F(HelpManager, DisplayHelpWithoutAPanelShowsHowToUseHelp)
{
    createHelp();
    // WinSendMsg returns only when the message has been handled, so the page is checked at once
    // without runUntil(). A reply of 0 means success.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(help_, HM_DISPLAY_HELP, 0, 0)), 0u);
    EXPECT_TRUE(shows(Page { Page::Kind::usingHelp, 0 }));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(help_, HM_DISPLAY_HELP, MPFROMSHORT(2108), MPFROMSHORT(HM_RESOURCEID))), 0u);
    EXPECT_TRUE(shows(panel(2108)));
}

TEST_F(HelpManager, EachDialogsHelpButtonShowsItsPanel)
{
    createHelp();
    struct Case {
        ULONG dialog;
        ULONG button; // 0: the dialog has none, F1 asks instead
        uint16_t panel;
    } cases[] = {
        { 1010, 0, 2200 },
        { 1020, 101, 2500 },
        { 1030, 101, 2400 },
        { 1040, 105, 2800 },
        { 1050, 121, 2300 },
        { 1060, 105, 2600 },
        { 1070, 113, 2700 },
    };
    for (const Case& c : cases) {
        // DialogProc receives &help_ as its creation parameter. A member outlives the dialog, so
        // the pointer stays valid.
        HWND dialog = WinLoadDlg(HWND_DESKTOP, client_, DialogProc, NULLHANDLE, c.dialog, &help_);
        ASSERT_NE(dialog, NULLHANDLE) << c.dialog;
        if (c.button) {
            QWidget* button = widgetOf(WinWindowFromID(dialog, c.button));
            ASSERT_NE(button, nullptr) << c.dialog;
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            QTest::keyClick(widgetOf(dialog), Qt::Key_F1);
        }
        EXPECT_TRUE(runUntil([&] { return shows(panel(c.panel)); })) << c.dialog;
        WinDestroyWindow(dialog);
    }
    EXPECT_EQ(notFoundAsked, 0);
}

TEST_F(HelpManager, WithoutALibraryThereIsNoHelp)
{
    createHelp("NOSUCH.HLP");
    EXPECT_EQ(help_, NULLHANDLE);
    EXPECT_EQ(returnCode_, static_cast<ULONG>(HMERR_NO_LIBRARY));
    // Clearing the association must succeed even though no instance was ever made.
    EXPECT_TRUE(WinAssociateHelpInstance(NULLHANDLE, frame_));
    pressF1(client_);
    QAction* keys = menuAction(frame_, "&Keys help...");
    ASSERT_NE(keys, nullptr);
    keys->trigger();
    bool quiet = false;
    // Absence cannot be awaited as a condition, so the loop processes messages for 300 ms, giving
    // a wrongly opened window time to appear.
    QTimer::singleShot(300, [&] { quiet = true; });
    runUntil([&] { return quiet; });
    EXPECT_EQ(helpWindow(), nullptr);
}
