// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a real dialog of the shell modally and drives it from inside its
// modal loop with real clicks, keys and typed text, as a user would.
#pragma once

#include <os2/os2.h>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace dialogtest {

// A PM application for the test program: anchor block, message queue and
// the trace of message boxes and alarms in a file of its own.
void initPm();
void endPm();

// The texts of the message boxes written to the trace since the last call
// (UTF-8), and the number of alarms.
struct Feedback {
    std::vector<std::string> messages;
    int alarms = 0;
};
Feedback takeFeedback();

// Runs WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, proc, 0, id, &hwndHelp), as the
// main window does with the shell's help instance (if any), and calls
// script with the dialog once it is shown and active, inside the dialog's
// own loop. A dialog still open after the script is dismissed and counts as
// a failure; so does one that stays open for more than a few seconds.
// Returns the dialog's result.
ULONG runDialog(PFNWP proc, ULONG id, const std::function<void(HWND)>& script);

// Runs script with the dialog of the given template id once a command has
// opened it, inside the dialog's own loop; the script must close it.
void whenDialogShown(ULONG idDialog, std::function<void(HWND)> script);

// Whether the dialog has been dismissed (checked inside a script).
bool dialogEnded();

// The widget that shows a control of the dialog.
QWidget* widgetOf(HWND hwndDlg, ULONG id);

void click(HWND hwndDlg, ULONG id);
void pressKey(HWND hwndDlg, ULONG id, int qtKey);
// Replaces the text of an entry field (or a combination box's field) by
// typing: select all, then the new text.
void typeText(HWND hwndDlg, ULONG id, const std::string& text);
// Clicks, or double-clicks, the item of a list box (or a combination box's
// list) that shows the text.
void clickItem(HWND hwndDlg, ULONG id, const std::string& text);
void doubleClickItem(HWND hwndDlg, ULONG id, const std::string& text);

// Presses the default button of each message box that opens from now on
// until stopAnsweringMessageBoxes().
void answerMessageBoxes();
void stopAnsweringMessageBoxes();

// Texts of controls, through the PM calls.
std::string dlgItemText(HWND hwndDlg, ULONG id);
std::vector<std::string> listItems(HWND hwndDlg, ULONG id);
std::string selectedItem(HWND hwndDlg, ULONG id);
bool isChecked(HWND hwndDlg, ULONG id);
ULONG focusId(HWND hwndDlg);

} // namespace dialogtest
