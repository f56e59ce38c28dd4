// SPDX-License-Identifier: GPL-2.0-or-later
// The help button of each dialog asks for help: WM_HELP from the button
// reaches the dialog's default procedure, where the help manager takes it.
#include <gtest/gtest.h>

#include "pm/hooks.h"

#include "core/globals.h"
#include "dialogs/dialog_driver.h"
#include "dialogs/drive_tree.h"
#include "dialogs/editorchooser.h"
#include "dialogs/filechooser.h"
#include "resources/ids.h"
#include "settings/dialogs.h"

using namespace dialogtest;

namespace {

struct Case {
    PFNWP proc;
    ULONG idDialog;
    // Used twice: as the control to click, and as the id that WM_HELP must carry in its first
    // parameter.
    ULONG idHelpButton;
};

const Case kCases[] = {
    { FileChooserDlgProc, IDD_FILE, IDB_FILEHELP },
    { EditorChooserDlgProc, IDD_EDITOR, IDB_EDITORHELP },
    { ProgramsDlgProc, IDD_PROGRAMS, IDB_PROGRAMSHELP },
    { ArgumentsDlgProc, IDD_ARGUMENTS, IDB_ARGUMENTSHELP },
    { PrinterDlgProc, IDD_PRINTER, IDB_PRINTERHELP },
    { TexOptionsDlgProc, IDD_TEXOPTIONS, IDB_TEXOPTIONSHELP },
};

} // namespace

TEST(HelpButtons, SendWmHelpToTheirDialog)
{
    changeDirectory("C:\\TEX");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.idDialog);
        // Start values that no successful run leaves behind: if the hook never sees WM_HELP, both
        // comparisons after the dialog fail.
        HWND hwndAsked = NULLHANDLE;
        ULONG idAsked = 0;
        // The hook holds references to this iteration's locals, so it is taken out again below
        // before they go out of scope. It claims WM_HELP by returning true with a result and
        // declines other messages with false.
        os2::pm::setHelpHook([&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM, MRESULT& result) {
            if (msg != WM_HELP)
                return false;
            hwndAsked = hwnd;
            idAsked = SHORT1FROMMP(mp1);
            result = MRFROMSHORT(0);
            return true;
        });
        // The handle is known only inside the script, so it is copied out for the comparison once
        // the dialog has closed.
        HWND hwndDialog = NULLHANDLE;
        runDialog(c.proc, c.idDialog, [&](HWND hwnd) {
            hwndDialog = hwnd;
            click(hwnd, c.idHelpButton);
            EXPECT_FALSE(dialogEnded());
            WinDismissDlg(hwnd, 0);
            dialogEnded();
        });
        os2::pm::setHelpHook({});
        EXPECT_EQ(hwndAsked, hwndDialog);
        EXPECT_EQ(idAsked, c.idHelpButton);
    }
}
