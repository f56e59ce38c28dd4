// SPDX-License-Identifier: GPL-2.0-or-later
// The real main window runs the previewer check again whenever the program
// file dialog closes.
#include "app/shell.h"
#include "preview/preview.h"
#include "resources/ids.h"
#include "settings/settings.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <cstring>

namespace {

// The command that opens the dialog returns only after the dialog has closed, so a test has to arm
// cancelNextDialog() first and can check the results right after sending it.
class ProgramsDialog : public ShellTest {
protected:
    // Cancels the dialog once it shows, from inside its modal loop.
    static void cancelNextDialog()
    {
        // The timer outlives this function, so it is on the heap and removes itself. It stops
        // before the key goes out, so no second tick can send another Escape, and it uses
        // deleteLater() because its own slot is still running.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                timer->stop();
                timer->deleteLater();
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        // A tick that finds no modal window yet does nothing, and the next one looks again 20 ms
        // later.
        timer->start(20);
    }

    static USHORT attr(USHORT id)
    {
        // The reply holds only the bit asked for: 0 or MIA_DISABLED. TRUE makes the menu search
        // its submenus too.
        return SHORT1FROMMR(WinSendMsg(
            WinWindowFromID(hwndFrame, FID_MENU), MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_DISABLED)));
    }
};

TEST_F(ProgramsDialog, ClosingItChecksThePreviewerAgain)
{
    // The order matters: the second row disables the items, so the third shows that they are
    // enabled again.
    struct Case {
        const char* path;
        USHORT dvipm;
        const char* pathAfter;
        USHORT disabled;
    } cases[] = {
        { "c:\\emtex\\dvipm.exe", 1, "C:\\EMTEX\\DVIPM.EXE", 0 },
        { "c:\\tex\\xdvi.exe", 0, "C:\\TEX\\XDVI.EXE", MIA_DISABLED },
        { "C:\\EMTEX\\DVIPM.EXE", 1, "C:\\EMTEX\\DVIPM.EXE", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::strcpy(programSettings.previewerProgram, c.path);
        cancelNextDialog();
        WinSendMsg(client(), WM_COMMAND, MPFROM2SHORT(IDM_PROGRAMS, 0), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        EXPECT_EQ(previewerIsDvipm, c.dvipm);
        EXPECT_STREQ(programSettings.previewerProgram, c.pathAfter);
        for (USHORT id : { IDM_MINMAX, IDM_RESTART, IDM_DRAGDROP })
            EXPECT_EQ(attr(id), c.disabled) << "item " << id;
    }
}

} // namespace
