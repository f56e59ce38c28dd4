// SPDX-License-Identifier: GPL-2.0-or-later
// The main window's commands that open the dialogs, in the real main window:
// each opens its dialog, the file chooser's choice reaches the title and the
// status marks, and the program-file dialog is followed by the previewer
// check.
#include <gtest/gtest.h>

#include <QTest>

#include <cstring>
#include <string>

#include "app/shell.h"
#include "dialogs/dialog_driver.h"
#include "dialogs/drive_tree.h"
#include "dialogs/filechooser.h"
#include "jobs/jobs.h"
#include "preview/preview.h"
#include "resources/ids.h"
#include "settings/settings.h"

using namespace dialogtest;

namespace {

// Sends the main window its menu commands and checks the dialogs they open and what these leave
// behind in the title, the status marks and the settings. The tests register a script with
// whenDialogShown before they trigger the command, because the dialog's modal loop runs inside the
// command's handling. The script has to close the dialog, or the command does not return to the
// checks that follow it.
class DialogCommands : public ShellTest {
public:
    static void SetUpTestSuite()
    {
        // The drive map must be in place before the first kernel call, so the tree is built ahead
        // of the shell and removed after it.
        setUpDriveTree();
        ShellTest::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        ShellTest::TearDownTestSuite();
        removeDriveTree();
    }
    void SetUp() override
    {
        ShellTest::SetUp();
        // Names typed without a path, such as NEW.TEX, are completed from this directory.
        changeDirectory("C:\\TEX");
    }

    static void command(USHORT id)
    {
        // WinSendMsg returns only when the message has been handled, so callers can check the
        // outcome of the dialog on the next line.
        WinSendMsg(client(), WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    }

    static std::string frameTitle()
    {
        CHAR sz[CCHMESSAGE];
        WinQueryWindowText(hwndFrame, sizeof sz, sz);
        return sz;
    }

    static std::string statusMark(ULONG id) { return dlgItemText(client(), id); }
};

} // namespace

TEST_F(DialogCommands, EachCommandOpensItsDialog)
{
    const struct {
        USHORT command;
        ULONG dialog;
        const char* title;
    } cases[] = {
        { IDM_SELECT, IDD_FILE, "Choose file" },
        { IDM_EDITOR, IDD_EDITOR, "Choose editor" },
        { IDM_ARGUMENTS, IDD_ARGUMENTS, "Specify arguments for programs" },
        { IDM_PROGRAMS, IDD_PROGRAMS, "Program-filenames" },
        { IDM_TEXOPTIONS, IDD_TEXOPTIONS, "TeX - Options" },
        { IDM_PRINTER, IDD_PRINTER, "Choose printer" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Without this flag a command that opens nothing would pass, since the expectations inside
        // the script would never run.
        bool opened = false;
        whenDialogShown(c.dialog, [&](HWND hwnd) {
            opened = true;
            CHAR szTitle[CCHTEXT];
            WinQueryWindowText(hwnd, sizeof szTitle, szTitle);
            EXPECT_STREQ(szTitle, c.title);
            pressKey(hwnd, DID_OK, Qt::Key_Escape);
        });
        command(c.command);
        EXPECT_TRUE(opened);
    }
}

// The about dialog takes the caption read at start-up, not the frame's
// title, which shows the current file by now.
TEST_F(DialogCommands, AboutIsTitledWithTheCaptionAfterTheTitleChanged)
{
    // The test can tell the two texts apart only if the frame's title already differs from the
    // caption.
    ASSERT_NE(frameTitle(), szCaption);
    bool opened = false;
    whenDialogShown(IDD_ABOUT, [&](HWND hwnd) {
        opened = true;
        CHAR szTitle[CCHTEXT];
        WinQueryWindowText(hwnd, sizeof szTitle, szTitle);
        EXPECT_STREQ(szTitle, szCaption);
        click(hwnd, DID_CANCEL);
    });
    command(IDM_ABOUT);
    EXPECT_TRUE(opened);
}

TEST_F(DialogCommands, F4ChoosesAFileThatReachesTheTitleAndMarksRunningJobs)
{
    strcpy(szCurrentFile, "C:\\TEX\\PAPER.TEX");
    // The session id makes the TeX job count as running, and the mark starts as "x" so that a
    // change to "!" can be seen.
    aJobs[IX_TEX].slot.idSession = kNoSuchSession;
    WinSetDlgItemText(client(), IDT_TEX, "x");
    whenDialogShown(IDD_FILE, [](HWND hwnd) {
        // NEW.TEX is not in the drive tree: the chooser also accepts the name of a file that does
        // not exist yet.
        typeText(hwnd, IDE_FILENAME, "NEW.TEX");
        click(hwnd, DID_OK);
    });
    QTest::keyClick(frameWidget(), Qt::Key_F4);
    // Unlike command(), the key press goes through the message queue, so a message is dispatched
    // before the results are read.
    dispatchNext();
    EXPECT_STREQ(szCurrentFile, "C:\\TEX\\NEW.TEX");
    EXPECT_EQ(frameTitle(), "Varek:  C:\\TEX\\NEW.TEX");
    EXPECT_EQ(statusMark(IDT_TEX), "!");
    // No session was set for the editor, so its mark stays "-" while the TeX mark changes.
    EXPECT_EQ(statusMark(IDT_EDIT), "-");
}

TEST_F(DialogCommands, ChoosingTheSameFileAgainMarksNothing)
{
    strcpy(szCurrentFile, "C:\\TEX\\PAPER.TEX");
    aJobs[IX_TEX].slot.idSession = kNoSuchSession;
    WinSetDlgItemText(client(), IDT_TEX, "x");
    // The double-click both chooses the file and closes the dialog, so no click on OK follows.
    whenDialogShown(IDD_FILE, [](HWND hwnd) { doubleClickItem(hwnd, IDL_FILES, "PAPER.TEX"); });
    command(IDM_SELECT);
    EXPECT_STREQ(szCurrentFile, "C:\\TEX\\PAPER.TEX");
    // The job has a session here too, but the chosen path equals the current one, so the mark
    // keeps its "x".
    EXPECT_EQ(statusMark(IDT_TEX), "x");
    EXPECT_EQ(frameTitle(), "Varek:  C:\\TEX\\PAPER.TEX");
}

TEST_F(DialogCommands, TheProgramFileDialogIsFollowedByThePreviewerCheck)
{
    // The lower-case name shows that the check ran: it comes back in capitals although the dialog
    // is cancelled.
    strcpy(programSettings.previewerProgram, "C:\\EMTEX\\dvipm.exe");
    whenDialogShown(IDD_PROGRAMS, [](HWND hwnd) { click(hwnd, DID_CANCEL); });
    command(IDM_PROGRAMS);
    EXPECT_STREQ(programSettings.previewerProgram, "C:\\EMTEX\\DVIPM.EXE");
    EXPECT_EQ(previewerIsDvipm, 1);
}
