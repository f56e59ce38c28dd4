// SPDX-License-Identifier: GPL-2.0-or-later
// Modal dialogs: WM_INITDLG and its parameter, the loop until dismissed,
// Enter and Esc, nesting, the owner, help buttons.
#include "pm/hooks.h"
#include "pm/pmtest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace pmtest;

namespace {

// Runs real modal dialogs and checks what their procedure saw, what they returned and where they
// stood. Except for the unknown template, each test hands runDialog a callback that works the open
// dialog with keys, clicks or calls, and gets the result back once the dialog is dismissed.
// Messages collect in the shared record behind seen(), which set-up clears before it builds a
// fresh main window. Tests put their own hooks into shared places, so tear-down takes them out
// again.
class Dialog : public testing::Test {
protected:
    void SetUp() override
    {
        clearSeen();
        frame = loadMainWindow();
        client = WinWindowFromID(frame, FID_CLIENT);
        // The size of 0 by 0 is ignored because SWP_SIZE is not given. The position matters: the
        // placement test compares the dialog's place with the frame's.
        WinSetWindowPos(frame, HWND_TOP, 100, 100, 0, 0, SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    }
    void TearDown() override
    {
        // The hooks capture locals of a test body that has ended by now, so they go before the
        // window is destroyed and can send its last messages.
        dialogHook = nullptr;
        os2::pm::setHelpHook(nullptr);
        WinDestroyWindow(frame);
    }
    // The dialog's messages of the kinds a test looks at.
    std::vector<Seen> dialogMessages(HWND dialog, std::initializer_list<ULONG> kinds)
    {
        // The order of arrival is kept, since the caller matches the result as a sequence.
        std::vector<Seen> result;
        for (const Seen& s : seen())
            if (s.hwnd == dialog && std::find(kinds.begin(), kinds.end(), s.msg) != kinds.end())
                result.push_back(s);
        return result;
    }
    HWND frame = NULLHANDLE, client = NULLHANDLE;
};

TEST_F(Dialog, TypedTextAndEnterPressTheDefaultButton)
{
    HWND dialog = NULLHANDLE;
    HWND entryField = NULLHANDLE;
    int param = 42;
    char typed[80] = "";
    // The text has to be read while the command is handled, because the entry field is gone once
    // runDialog returns. Returning false leaves the command to the usual handling, which still has
    // to end the dialog.
    dialogHook = [&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM, MRESULT&) {
        if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_OK)
            WinQueryDlgItemText(hwnd, ID_ENTRY, sizeof typed, typed);
        return false;
    };
    ULONG result = runDialog(
        ID_TESTDIALOG, client,
        [&](HWND hwnd) {
            dialog = hwnd;
            entryField = WinWindowFromID(hwnd, ID_ENTRY);
            QWidget* entry = widgetOf(entryField);
            // Each character changes the field once, so "hi" accounts for the two EN_CHANGE
            // entries expected below. Return goes to the field, not to a button, so only the
            // default button can turn it into DID_OK.
            QTest::keyClicks(entry, "hi");
            QTest::keyClick(entry, Qt::Key_Return);
        },
        &param);
    EXPECT_EQ(result, static_cast<ULONG>(DID_OK));
    EXPECT_STREQ(typed, "hi");
    // WM_INITDLG brings the parameter passed and names the entry field for
    // the focus; the field's focus comes and goes with the window system's
    // activation, around the typing.
    using support::mp1, support::mp2, support::optional;
    // The command names a push button as its source although a key caused it, since Enter acts by
    // pressing the default button.
    const support::Expected expected[] = {
        { dialog, WM_INITDLG, mp1 | mp2, entryField, static_cast<ULONG>(reinterpret_cast<uintptr_t>(&param)) },
        { dialog, WM_CONTROL, mp1 | optional, MAKEULONG(ID_ENTRY, EN_SETFOCUS) },
        { dialog, WM_CONTROL, mp1, MAKEULONG(ID_ENTRY, EN_CHANGE) },
        { dialog, WM_CONTROL, mp1, MAKEULONG(ID_ENTRY, EN_CHANGE) },
        { dialog, WM_COMMAND, mp1 | mp2, DID_OK, MAKEULONG(CMDSRC_PUSHBUTTON, TRUE) },
        { dialog, WM_CONTROL, mp1 | optional, MAKEULONG(ID_ENTRY, EN_KILLFOCUS) },
    };
    EXPECT_TRUE(support::matchesSequence(dialogMessages(dialog, { WM_INITDLG, WM_COMMAND, WM_CONTROL }), expected));
    // The dialog is gone once WinDlgBox returns.
    EXPECT_FALSE(WinIsWindowVisible(dialog));
    EXPECT_EQ(WinWindowFromID(dialog, ID_ENTRY), NULLHANDLE);
}

// The function gets the handle of the open dialog and has to bring about its end itself; result is
// what the dialog call must then return.
struct EndCase {
    const char* name;
    std::function<void(HWND)> end;
    ULONG result;
};

// The test listing shows a case by this, not by its bytes.
void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture is already a testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class DialogEnds : public Dialog, public testing::WithParamInterface<EndCase> { };

TEST_P(DialogEnds, WithTheIdOfTheCommand)
{
    EXPECT_EQ(runDialog(ID_TESTDIALOG, client, GetParam().end), GetParam().result);
}

// The cases that end by key, click or close must yield the id of the button they stand for. The
// last one passes 77, which belongs to none of these buttons, to show that WinDismissDlg's value
// comes back unchanged.
INSTANTIATE_TEST_SUITE_P(Ways, DialogEnds,
    testing::Values(
        EndCase { "Escape",
            [](HWND hwnd) { QTest::keyClick(widgetOf(WinWindowFromID(hwnd, ID_ENTRY)), Qt::Key_Escape); }, DID_CANCEL },
        EndCase { "CancelButton",
            [](HWND hwnd) { QTest::mouseClick(widgetOf(WinWindowFromID(hwnd, DID_CANCEL)), Qt::LeftButton); },
            DID_CANCEL },
        EndCase { "WindowManagerClose", [](HWND hwnd) { widgetOf(hwnd)->close(); }, DID_CANCEL },
        EndCase { "EnterOnAFocusedButton",
            [](HWND hwnd) {
                // A focused button takes Enter for itself, ahead of the default button. So this
                // case expects DID_CANCEL, while Enter in the radio button below falls to the
                // default and gives DID_OK.
                QWidget* cancel = widgetOf(WinWindowFromID(hwnd, DID_CANCEL));
                cancel->setFocus();
                QTest::keyClick(cancel, Qt::Key_Return);
            },
            DID_CANCEL },
        EndCase { "EnterInARadioButton",
            [](HWND hwnd) { QTest::keyClick(widgetOf(WinWindowFromID(hwnd, ID_RADIO2)), Qt::Key_Return); }, DID_OK },
        EndCase { "Dismissed", [](HWND hwnd) { WinDismissDlg(hwnd, 77); }, 77 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Dialog, IsModalToItsOwnerAndPlacedByIt)
{
    bool modal = false;
    bool blocked = false;
    SWP dialogPos {}, framePos {};
    // Everything is read inside the callback, while the dialog exists; the checks wait until the
    // loop has ended.
    runDialog(ID_TESTDIALOG, client, [&](HWND hwnd) {
        modal = QApplication::activeModalWidget() == widgetOf(hwnd);
        blocked = widgetOf(hwnd)->parentWidget() == widgetOf(frame);
        WinQueryWindowPos(hwnd, &dialogPos);
        WinQueryWindowPos(frame, &framePos);
        WinDismissDlg(hwnd, DID_OK);
    });
    EXPECT_TRUE(modal);
    EXPECT_TRUE(blocked);
    // PM measures from the lower left corner, so greater values put the dialog to the right of and
    // above the frame's own corner.
    EXPECT_GT(dialogPos.x, framePos.x);
    EXPECT_GT(dialogPos.y, framePos.y);
    // No modal state may outlive the dialog, or the main window would stay blocked.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Dialog, NestedLoopsEndInnermostFirst)
{
    std::vector<std::string> order;
    HWND outer = NULLHANDLE;
    ULONG outerResult = runDialog(ID_TESTDIALOG, client, [&](HWND hwnd) {
        outer = hwnd;
        // This second loop runs inside the callback of the first, so the outer runDialog cannot
        // return before this one does.
        ULONG inner = runDialog(ID_INNERDIALOG, hwnd, [&](HWND innerDialog) {
            // Dismissing the outer one first does not end the inner loop.
            WinDismissDlg(outer, 7);
            // The condition never holds, so the limit of 0 ends the call. It gives the outer
            // dialog's dismissal a chance to take effect before the inner dialog is looked at.
            runUntil([] { return false; }, 0);
            order.push_back(WinIsWindowVisible(innerDialog) ? "inner still open" : "inner closed");
            QTest::keyClick(widgetOf(WinWindowFromID(innerDialog, DID_OK)), Qt::Key_Return);
        });
        order.push_back("inner returned " + std::to_string(inner));
    });
    order.push_back("outer returned " + std::to_string(outerResult));
    // The outer result 7 is set first but reported last: Return ends the inner dialog with DID_OK,
    // which is 1, and only then can the outer loop end with its stored 7.
    EXPECT_EQ(order, (std::vector<std::string> { "inner still open", "inner returned 1", "outer returned 7" }));
}

TEST_F(Dialog, HelpButtonsAskForHelpWithoutTakingTheFocus)
{
    std::vector<Seen> help;
    os2::pm::setHelpHook([&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT&) {
        help.push_back({ hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2) });
        return true;
    });
    HWND dialog = NULLHANDLE;
    bool focusKept = false;
    runDialog(ID_TESTDIALOG, client, [&](HWND hwnd) {
        dialog = hwnd;
        HWND entry = WinWindowFromID(hwnd, ID_ENTRY);
        // The focus is put in the entry field explicitly, so the later comparison has a known
        // starting point.
        WinSetFocus(HWND_DESKTOP, entry);
        QTest::mouseClick(widgetOf(WinWindowFromID(hwnd, ID_HELPBUTTON)), Qt::LeftButton);
        // Waiting for the help message first makes sure the click has been dealt with before the
        // focus is read.
        runUntil([&] { return !help.empty(); });
        focusKept = WinQueryFocus(HWND_DESKTOP) == entry;
        // F1 is typed into the field, so the second message names ID_ENTRY and an accelerator,
        // where the first names the help button and a push button.
        QTest::keyClick(widgetOf(entry), Qt::Key_F1);
        runUntil([&] { return help.size() == 2; });
        WinDismissDlg(hwnd, 0);
    });
    EXPECT_TRUE(focusKept);
    // Stops here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0], (Seen { dialog, WM_HELP, ID_HELPBUTTON, MAKEULONG(CMDSRC_PUSHBUTTON, TRUE) }));
    EXPECT_EQ(help[1], (Seen { dialog, WM_HELP, ID_ENTRY, MAKEULONG(CMDSRC_ACCELERATOR, FALSE) }));
}

TEST_F(Dialog, UnknownTemplateFails)
{
    // WinDlgBox is called directly, because without a template there is no dialog for a runDialog
    // callback to work on.
    EXPECT_EQ(
        WinDlgBox(HWND_DESKTOP, client, RecordingDlgProc, NULLHANDLE, 4711, nullptr), static_cast<ULONG>(DID_ERROR));
    EXPECT_EQ(WinGetLastError(hab), static_cast<ERRORID>(PMERR_RESOURCE_NOT_FOUND));
}

} // namespace
