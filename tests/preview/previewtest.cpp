// SPDX-License-Identifier: GPL-2.0-or-later
#include "preview/previewtest.h"

#include "core/globals.h"
#include "pm/queue.h"
#include "preview/preview.h"
#include "resources/ids.h"
#include "support/pm.h"
#include "support/scratch.h"
#include "support/trace.h"
#include "trace/trace.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace previewtest {
namespace {

// Drive C:, a directory of the program's own.
std::optional<support::ScratchDir> drive;

// Client procedure for the class registered below. It notes the messages the tests ask about and
// still passes them to the default procedure, so recording does not change how they are handled.
MRESULT EXPENTRY RecordingClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_COMMAND || msg == WM_REFRESHPREVIEW || msg == DM_DROP || msg == DM_ENDCONVERSATION)
        posted().push_back({ msg, LONGFROMMP(mp1), LONGFROMMP(mp2) });
    // The restart mode's pause, as the main window ends it.
    if (msg == WM_TIMER && SHORT1FROMMP(mp1) == TID_RESTARTPREVIEWER) {
        // A PM timer repeats until it is stopped; without this the previewer would be restarted at
        // every tick.
        WinStopTimer(hab, hwnd, TID_RESTARTPREVIEWER);
        RestartPreviewer();
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Sets up the one frame, drive and timer that all the tests share, so whatever a test changes in
// them is still there for the next.
class Environment : public support::PmEnvironment {
public:
    Environment()
        : support::PmEnvironment("msgbox,alarm,window")
    {
    }

private:
    void beforePm() override
    {
        drive.emplace("preview-c");
        setenv("OS2_DRIVES", ("C=" + drive->path().string()).c_str(), 1);
        unsetenv("DISPLAY");
    }
    void prepare() override
    {
        hab = anchor();
        // Registered before the dialog is loaded, so that windows of this class get the recording
        // procedure from their first message.
        ASSERT_TRUE(WinRegisterClass(hab, "VAREK", RecordingClientProc, CS_SIZEREDRAW, 0));
        ::hwndFrame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, IDD_MAIN, nullptr);
        ASSERT_NE(::hwndFrame, NULLHANDLE);
        WinLoadMenu(::hwndFrame, NULLHANDLE, ID_MAINMENU);
        WinQueryWindowText(::hwndFrame, sizeof szCaption, szCaption);

        // Message boxes are answered with Enter as soon as they show.
        answer_ = new QTimer;
        // A message box blocks the call that shows it, so the test itself cannot answer. The timer
        // still fires in the box's own event loop.
        QObject::connect(answer_, &QTimer::timeout, [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->isVisible() && widget->inherits("QMessageBox"))
                    QTest::keyClick(widget, Qt::Key_Return);
        });
        answer_->start(10);
    }
    void finish() override
    {
        delete answer_;
        WinDestroyWindow(::hwndFrame);
        drive.reset();
    }

    QTimer* answer_ = nullptr;
};

// Runs before main, during static initialisation. GoogleTest owns the object and deletes it; the
// pointer is kept to reach its trace.
auto* const environment = static_cast<Environment*>(::testing::AddGlobalTestEnvironment(new Environment));

} // namespace

std::vector<Posted>& posted()
{
    static std::vector<Posted> messages;
    return messages;
}

// Valid only between beforePm and finish, when the drive exists, so not while test parameters are
// built before main.
std::string driveC()
{
    return drive->path().string();
}

void PreviewTest::SetUp()
{
    // Draining comes first: messages left by the previous test are still recorded and traced here,
    // and the next two lines then discard them.
    drain();
    posted().clear();
    environment->trace().take();
}

HWND PreviewTest::hwndFrame()
{
    return ::hwndFrame;
}

USHORT PreviewTest::itemAttr(USHORT id)
{
    // TRUE extends the search to submenus. The result holds the checked and disabled bits
    // together, and 0 means neither.
    return SHORT1FROMMR(WinSendMsg(WinWindowFromID(::hwndFrame, FID_MENU), MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE),
        MPFROMSHORT(MIA_CHECKED | MIA_DISABLED)));
}

void PreviewTest::setItemAttr(USHORT id, bool checked, bool disabled)
{
    HWND menu = WinWindowFromID(::hwndFrame, FID_MENU);
    // The second parameter pairs a mask with the new value, so each send changes one attribute and
    // leaves the other alone.
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE), MPFROM2SHORT(MIA_CHECKED, checked ? MIA_CHECKED : 0));
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE), MPFROM2SHORT(MIA_DISABLED, disabled ? MIA_DISABLED : 0));
}

void PreviewTest::drain()
{
    auto queue = os2::pm::currentQueue();
    QMSG msg;
    for (;;) {
        // Qt's events run before every look at the queue, because they may post PM messages. The
        // loop ends only when the queue is empty right after them.
        QCoreApplication::processEvents();
        if (!queue->peek(msg))
            return;
        WinDispatchMsg(hab, &msg);
    }
}

std::vector<support::TraceEvent> PreviewTest::trace(const std::string& channel)
{
    return support::having(environment->trace().since(), { { "ch", QString::fromStdString(channel) } });
}

} // namespace previewtest
