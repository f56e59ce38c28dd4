// SPDX-License-Identifier: GPL-2.0-or-later
// The shell's own dialogs with the help manager: each one's help button,
// and F1 in the product information, show the dialog's panel.
#include "core/globals.h"
#include "dialogs/about.h"
#include "dialogs/dialog_driver.h"
#include "dialogs/editorchooser.h"
#include "dialogs/filechooser.h"
#include "hlp/help_window.h"
#include "pm/queue.h"
#include "resources/ids.h"
#include "settings/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <functional>

using dialogtest::click;
using dialogtest::pressKey;
using os2::hlp::HelpWindow;
using os2::hlp::Page;

namespace {

uint16_t shownPanel()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* help = dynamic_cast<HelpWindow*>(widget))
            if (help->isVisible() && help->page().kind == Page::Kind::panel)
                return help->page().id;
    return 0;
}

// Dispatches the PM messages waiting, inside the dialog's modal loop, until
// the help window shows the panel or the watchdog's time has passed.
uint16_t waitForPanel(uint16_t panel)
{
    std::shared_ptr<os2::pm::MessageQueue> queue = os2::pm::currentQueue();
    for (QDeadlineTimer watchdog(15000); shownPanel() != panel && !watchdog.hasExpired();) {
        QMSG qmsg;
        while (queue->peek(qmsg))
            WinDispatchMsg(hab, &qmsg);
        QTest::qWait(10);
    }
    return shownPanel();
}

// Runs the dialog as the main window does, with the shell's help instance
// as its creation parameter, and calls script inside its modal loop once the
// dialog is active; the dialog is dismissed after it.
void runWithHelp(PFNWP proc, ULONG id, const std::function<void(HWND)>& script)
{
    dialogtest::runDialog(proc, id, [&](HWND hwnd) {
        script(hwnd);
        WinDismissDlg(hwnd, 0);
        EXPECT_TRUE(dialogtest::dialogEnded());
    });
}

} // namespace

TEST(DialogHelp, EachDialogShowsItsPanel)
{
    static CHAR szLibrary[] = "VAREK.HLP";
    static CHAR szTitle[] = "varek";
    HELPINIT hini = {};
    hini.cb = 44;
    hini.phtHelpTable = MAKEULONG(ID_HELPTABLE, 0xFFFF);
    hini.pszHelpWindowTitle = szTitle;
    hini.pszHelpLibraryName = szLibrary;
    hwndHelp = WinCreateHelpInstance(hab, &hini);
    ASSERT_NE(hwndHelp, NULLHANDLE);

    struct Case {
        PFNWP proc;
        ULONG idDialog;
        ULONG idHelpButton; // 0: F1 instead
        uint16_t panel;
    } cases[] = {
        { AboutDlgProc, IDD_ABOUT, 0, 2200 },
        { ArgumentsDlgProc, IDD_ARGUMENTS, IDB_ARGUMENTSHELP, 2300 },
        { EditorChooserDlgProc, IDD_EDITOR, IDB_EDITORHELP, 2400 },
        { FileChooserDlgProc, IDD_FILE, IDB_FILEHELP, 2500 },
        { PrinterDlgProc, IDD_PRINTER, IDB_PRINTERHELP, 2600 },
        { TexOptionsDlgProc, IDD_TEXOPTIONS, IDB_TEXOPTIONSHELP, 2700 },
        { ProgramsDlgProc, IDD_PROGRAMS, IDB_PROGRAMSHELP, 2800 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idDialog);
        uint16_t shown = 0;
        runWithHelp(c.proc, c.idDialog, [&](HWND hwnd) {
            if (c.idHelpButton)
                click(hwnd, c.idHelpButton);
            else
                pressKey(hwnd, DID_CANCEL, Qt::Key_F1); // on its OK button
            shown = waitForPanel(c.panel);
        });
        EXPECT_EQ(shown, c.panel);
    }
    WinDestroyHelpInstance(hwndHelp);
    hwndHelp = NULLHANDLE;
}
