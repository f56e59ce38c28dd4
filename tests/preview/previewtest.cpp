// SPDX-License-Identifier: GPL-2.0-or-later
#include "preview/previewtest.h"

#include "core/globals.h"
#include "pm/queue.h"
#include "preview/preview.h"
#include "resources/ids.h"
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

support::TraceFile traceFile;
std::string drive;

MRESULT EXPENTRY RecordingClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_COMMAND || msg == WM_REFRESHPREVIEW || msg == DM_DROP || msg == DM_ENDCONVERSATION)
        posted().push_back({ msg, LONGFROMMP(mp1), LONGFROMMP(mp2) });
    // The restart mode's pause, as the main window ends it.
    if (msg == WM_TIMER && SHORT1FROMMP(mp1) == TID_RESTARTPREVIEWER) {
        WinStopTimer(hab, hwnd, TID_RESTARTPREVIEWER);
        RestartPreviewer();
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        drive = ::testing::TempDir() + "preview-c-" + std::to_string(getpid());
        std::filesystem::create_directories(drive);
        setenv("OS2_DRIVES", ("C=" + drive).c_str(), 1);
        unsetenv("DISPLAY");
        traceFile = support::TraceFile(::testing::TempDir() + "preview-trace-" + std::to_string(getpid()));
        setenv("OS2_DEBUG", "msgbox,alarm,window", 1);
        setenv("OS2_DEBUG_FILE", traceFile.path().c_str(), 1);
        os2::trace::reconfigure();

        hab = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab, 0);
        ASSERT_TRUE(WinRegisterClass(hab, "VAREK", RecordingClientProc, CS_SIZEREDRAW, 0));
        ::hwndFrame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, IDD_MAIN, nullptr);
        ASSERT_NE(::hwndFrame, NULLHANDLE);
        WinLoadMenu(::hwndFrame, NULLHANDLE, ID_MAINMENU);
        WinQueryWindowText(::hwndFrame, sizeof szCaption, szCaption);

        // Message boxes are answered with Enter as soon as they show.
        answer_ = new QTimer;
        QObject::connect(answer_, &QTimer::timeout, [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->isVisible() && widget->inherits("QMessageBox"))
                    QTest::keyClick(widget, Qt::Key_Return);
        });
        answer_->start(10);
    }
    void TearDown() override
    {
        delete answer_;
        WinDestroyWindow(::hwndFrame);
        WinDestroyMsgQueue(hmq_);
        WinTerminate(hab);
        std::filesystem::remove_all(drive);
        std::remove(traceFile.path().c_str());
    }

private:
    HMQ hmq_ = NULLHANDLE;
    QTimer* answer_ = nullptr;
};

const auto* environment = ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace

std::vector<Posted>& posted()
{
    static std::vector<Posted> messages;
    return messages;
}

std::string driveC()
{
    return drive;
}

void PreviewTest::SetUp()
{
    drain();
    posted().clear();
    traceFile.take();
}

HWND PreviewTest::hwndFrame()
{
    return ::hwndFrame;
}

USHORT PreviewTest::itemAttr(USHORT id)
{
    return SHORT1FROMMR(WinSendMsg(WinWindowFromID(::hwndFrame, FID_MENU), MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE),
        MPFROMSHORT(MIA_CHECKED | MIA_DISABLED)));
}

void PreviewTest::setItemAttr(USHORT id, bool checked, bool disabled)
{
    HWND menu = WinWindowFromID(::hwndFrame, FID_MENU);
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE), MPFROM2SHORT(MIA_CHECKED, checked ? MIA_CHECKED : 0));
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE), MPFROM2SHORT(MIA_DISABLED, disabled ? MIA_DISABLED : 0));
}

void PreviewTest::drain()
{
    auto queue = os2::pm::currentQueue();
    QMSG msg;
    for (;;) {
        QCoreApplication::processEvents();
        if (!queue->peek(msg))
            return;
        WinDispatchMsg(hab, &msg);
    }
}

std::vector<support::TraceEvent> PreviewTest::trace(const std::string& channel)
{
    return support::having(traceFile.since(), { { "ch", QString::fromStdString(channel) } });
}

} // namespace previewtest
