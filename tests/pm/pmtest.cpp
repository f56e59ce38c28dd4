// SPDX-License-Identifier: GPL-2.0-or-later
#include "pm/pmtest.h"
#include "base/processwide.h"

#include "pm/queue.h"
#include "pm/window.h"
#include "support/pm.h"
#include "support/wait.h"
#include "trace/trace.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace pmtest {

// Sets up one PM environment for the whole test program and gives the tests tools to drive windows
// and see what reached them. Both recording procedures log a message first, then offer it to a
// hook, and pass it to the default procedure when the hook declines. runDialog puts its own hook
// in front to start a script inside the dialog's loop. The hooks, the log and the anchor block are
// shared by all tests, so a test has to clear what it changes.
HAB hab = NULLHANDLE;
std::function<bool(HWND, ULONG, MPARAM, MPARAM, MRESULT&)> clientHook;

namespace {

// Each test enables the channels it looks at.
class PmEnvironment : public support::PmEnvironment {
public:
    PmEnvironment()
        : support::PmEnvironment("")
    {
    }

protected:
    void prepare() override
    {
        hab = anchor();
        ASSERT_TRUE(WinRegisterClass(hab, CLIENT_CLASS, RecordingProc, CS_SIZEREDRAW, 0));
    }
};

// Runs while static objects are initialized, before main starts the tests. GoogleTest owns the
// environment and deletes it; the pointer is kept only to reach its trace.
auto* const environment = static_cast<PmEnvironment*>(testing::AddGlobalTestEnvironment(new PmEnvironment));

} // namespace

std::vector<Seen>& seen()
{
    static std::vector<Seen> messages;
    return messages;
}

void clearSeen()
{
    seen().clear();
}

MRESULT EXPENTRY RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Recorded before the hook is asked, so messages that the hook handles are in the log too.
    seen().push_back({ hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2) });
    MRESULT result = 0;
    if (clientHook && clientHook(hwnd, msg, mp1, mp2, result))
        return result;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::function<bool(HWND, ULONG, MPARAM, MPARAM, MRESULT&)> dialogHook;

MRESULT EXPENTRY RecordingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    seen().push_back({ hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2) });
    MRESULT result = 0;
    if (dialogHook && dialogHook(hwnd, msg, mp1, mp2, result))
        return result;
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

ULONG runDialog(ULONG id, HWND owner, const std::function<void(HWND)>& script, PVOID createParams)
{
    auto previous = dialogHook;
    // Assigning the lambda to dialogHook copies it. The flag is shared so that all copies agree on
    // whether the script has been started.
    auto started = std::make_shared<bool>(false);
    auto hook = [script, previous, started](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& result) {
        // The first WM_INITDLG after the hook went in is its dialog's; a
        // dialog opened inside it has its own hook in front.
        if (msg == WM_INITDLG && !*started) {
            *started = true;
            QWidget* widget = widgetOf(hwnd);
            // The zero timer puts the script off until WM_INITDLG has returned and the dialog's
            // loop runs. The widget as context cancels the call if the dialog is destroyed first.
            QTimer::singleShot(0, widget, [script, hwnd, widget] {
                // Input goes to the active window, as it would for a user.
                runUntil([widget] { return QApplication::activeWindow() == widget; }, 2);
                script(hwnd);
            });
            QTimer::singleShot(10000, widget, [hwnd] { WinDismissDlg(hwnd, 999); });
            // Not handled, so WM_INITDLG still goes on to WinDefDlgProc.
            return false;
        }
        return previous && previous(hwnd, msg, mp1, mp2, result);
    };
    dialogHook = hook;
    ULONG result = WinDlgBox(HWND_DESKTOP, owner, RecordingDlgProc, NULLHANDLE, id, createParams);
    // WinDlgBox returns only when the dialog has ended, so the outer dialog gets its hook back
    // just as its loop goes on.
    dialogHook = previous;
    return result;
}

bool runUntil(const std::function<bool()>& done, int seconds)
{
    return support::runUntil(done, std::chrono::seconds(seconds));
}

bool runUntilSeen(ULONG msg, int seconds)
{
    // Looks through the whole log, so a message recorded earlier ends the wait at once. Call
    // clearSeen() first to wait for a new one.
    return runUntil(
        [msg] {
            for (const Seen& s : seen())
                if (s.msg == msg)
                    return true;
            return false;
        },
        seconds);
}

HWND loadMainWindow()
{
    return WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, ID_MAINFRAME_TEMPLATE, nullptr);
}

QWidget* widgetOf(HWND hwnd)
{
    os2::pm::Window* window = os2::processWide<os2::pm::WindowTable>().find(hwnd);
    return window ? window->widget.data() : nullptr;
}

void whenShown(const char* className, std::function<void(QWidget*)> act)
{
    // Looks every 10 ms until a widget matches. The timer has no parent and deletes itself after
    // the match.
    auto* timer = new QTimer;
    timer->start(10);
    QObject::connect(timer, &QTimer::timeout, [timer, className = std::string(className), act] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->inherits(className.c_str())) {
                // Must stop before act() runs: if act() enters an event loop, the timer would fire
                // again and call it a second time for the same widget. deleteLater() is used
                // because this code runs inside the timer's own signal.
                timer->stop();
                timer->deleteLater();
                act(widget);
                return;
            }
    });
}

void enableTrace(const char* channels)
{
    setenv("OS2_DEBUG", channels, 1);
    os2::trace::reconfigure();
    // Takes the lines written so far and drops them, so that the next call returns only what comes
    // after this point.
    traceLines();
}

std::vector<std::string> traceLines()
{
    return environment->trace().takeLines();
}

} // namespace pmtest
