// SPDX-License-Identifier: GPL-2.0-or-later
// Help in the real shell: its main window as start-up makes it, its help
// tables, and VAREK.HLP found beside the program.
#include "app/shell.h"
#include "base/processwide.h"
#include "hlp/help_window.h"
#include "pm/window.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

using os2::hlp::HelpWindow;
using os2::hlp::Page;

namespace {

// These tests ask the running shell for help by key, button and menu, and read the panel number
// from its help window. ShellTest supplies the shell and its trace, and the helpers reach Qt
// widgets through the window table. Each request is followed by quitPosted() before shownPanel()
// is read. The fixture hides the help window between tests, so an old panel is not mistaken for a
// new answer.
HelpWindow* helpWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* help = dynamic_cast<HelpWindow*>(widget))
            return help;
    return nullptr;
}

// The panel the help window shows, 0 when it shows none.
uint16_t shownPanel()
{
    HelpWindow* help = helpWindow();
    return help && help->isVisible() && help->page().kind == Page::Kind::panel ? help->page().id : 0;
}

// Declared ahead because menuAction() uses it before its definition.
QWidget* widgetOf(HWND hwnd);

QAction* menuAction(const QString& text)
{
    for (QAction* action : widgetOf(hwndFrame)->findChildren<QAction*>())
        if (action->text() == text)
            return action;
    return nullptr;
}

QWidget* widgetOf(HWND hwnd)
{
    os2::pm::Window* window = os2::processWide<os2::pm::WindowTable>().find(hwnd);
    return window ? window->widget.data() : nullptr;
}

// F1 in the main window, which the user has brought back to the front.
void pressF1(HWND focus)
{
    // Only SWP_ACTIVATE is given, so the zero position and size are ignored and the frame stays as
    // it is.
    WinSetWindowPos(hwndFrame, HWND_TOP, 0, 0, 0, 0, SWP_ACTIVATE);
    EXPECT_TRUE(QTest::qWaitForWindowActive(widgetOf(hwndFrame)));
    WinSetFocus(HWND_DESKTOP, focus);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : widgetOf(hwndFrame), Qt::Key_F1);
    ShellTest::quitPosted();
}

class ShellHelp : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Without a help instance every test here would fail for the same reason, so this stops
        // early and names the cause.
        ASSERT_NE(hwndHelp, NULLHANDLE) << "VAREK.HLP is not beside the test program";
        // The window may remain from an earlier test. Once hidden, it makes shownPanel() return 0
        // until help is shown again.
        if (HelpWindow* help = helpWindow())
            help->hide();
    }
};

} // namespace

TEST_F(ShellHelp, F1OnTheMainWindowShowsItsHelp)
{
    pressF1(client());
    EXPECT_EQ(shownPanel(), 2100);
    EXPECT_EQ(helpWindow()->windowTitle().toStdString(), szCaption);
    // back() on an empty list is undefined, so this check has to come first and stop the test.
    ASSERT_FALSE(trace("help").empty());
    EXPECT_TRUE(trace("help").back().has(
        { { "op", "show" }, { "page", "panel" }, { "panel", 2100 }, { "why", "extended" }, { "window", 1111 } }))
        << trace("help").back();
}

TEST_F(ShellHelp, F1OnTheTexFormatButtonsShowsTheirPanels)
{
    pressF1(WinWindowFromID(client(), 108));
    EXPECT_EQ(shownPanel(), 2121);
    pressF1(WinWindowFromID(client(), 109));
    EXPECT_EQ(shownPanel(), 2122);
}

TEST_F(ShellHelp, F1OnTheSelectMenuItemShowsItsPanel)
{
    QMenu* file = menuAction("&File")->menu();
    file->popup(QPoint(10, 10));
    file->setActiveAction(menuAction("&Select...\tF4"));
    QTest::keyClick(file, Qt::Key_F1);
    quitPosted();
    EXPECT_EQ(shownPanel(), 2111);
    // Asking for help must also close the popup, which would otherwise keep taking the input.
    EXPECT_FALSE(file->isVisible());
}

TEST_F(ShellHelp, TheHelpButtonShowsTheMainWindowsHelp)
{
    QTest::mouseClick(widgetOf(WinWindowFromID(client(), 105)), Qt::LeftButton);
    quitPosted();
    EXPECT_EQ(shownPanel(), 2100);
}

TEST_F(ShellHelp, KeysHelpShowsTheKeysPanel)
{
    menuAction("&Keys help...")->trigger();
    quitPosted();
    EXPECT_EQ(shownPanel(), 2107);
}
