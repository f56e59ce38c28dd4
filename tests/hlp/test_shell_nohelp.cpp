// SPDX-License-Identifier: GPL-2.0-or-later
// The real shell without a help library: this test program lives where no
// VAREK.HLP is beside it.
#include "app/shell.h"
#include "hlp/help_window.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <filesystem>

namespace {

// The test drives the shell with no help library to be found: it presses F1, triggers the help
// menu items and sends a command. After each step the shell must not have posted a quit, and at
// the end the main window is still visible without a help window.
bool helpWindowShown()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (dynamic_cast<os2::hlp::HelpWindow*>(widget) && widget->isVisible())
            return true;
    return false;
}

class ShellWithoutHelp : public ShellTest {
public:
    static void SetUpTestSuite()
    {
        // HELP is searched before other directories, so it is cleared before the base class starts
        // the shell.
        unsetenv("HELP");
        ShellTest::SetUpTestSuite();
    }
};

} // namespace

TEST_F(ShellWithoutHelp, RunsAndShowsNoHelp)
{
    // The installed library is on the search path too, and the shell would then rightly have help.
    if (std::filesystem::exists(VAREK_INSTALLED_HLP))
        GTEST_SKIP() << "an installed help library is found at " << VAREK_INSTALLED_HLP;
    EXPECT_EQ(hwndHelp, NULLHANDLE);
    WinSetFocus(HWND_DESKTOP, client());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : ShellTest::frameWidget(), Qt::Key_F1);
    EXPECT_FALSE(quitPosted());
    for (QAction* action : frameWidget()->findChildren<QAction*>())
        if (action->text() == "&Keys help..." || action->text() == "Help &index...")
            action->trigger();
    EXPECT_FALSE(quitPosted());
    EXPECT_EQ(LONGFROMMR(WinSendMsg(client(), WM_COMMAND, MPFROMSHORT(206), MPFROM2SHORT(CMDSRC_MENU, FALSE))), 0u);
    EXPECT_FALSE(quitPosted());
    EXPECT_FALSE(helpWindowShown());
    EXPECT_TRUE(WinIsWindowVisible(hwndFrame));
}
