// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/shell.h"
#include "jobs/jobs.h"

#include "app/mainwindow.h"
#include "app/startup.h"
#include "support/wait.h"
#include "trace/trace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

using namespace std::chrono_literals;

// Runs the shell's real main window inside the test process and works its message queue by hand.
// Suite set-up points trace and profile at files of this process, builds the window and drains the
// queue, which completes start-up; tear-down undoes this. Between tests the same window stays, so
// SetUp frees the job slots and drops leftover messages. The helpers here dispatch through one
// function that records each message id, which is what dispatched() counts.
std::string ShellTest::traceFile_;
HMQ ShellTest::hmq_;

namespace {

const ULONG WM_SENTINEL = WM_USER + 100;

} // namespace

void ShellTest::SetUpTestSuite()
{
    // The process id keeps test programs that run at the same time out of each other's trace and
    // profile.
    traceFile_ = ::testing::TempDir() + "shell-trace-" + std::to_string(getpid()) + ".jsonl";
    setenv("OS2_DEBUG", "all", 1);
    setenv("OS2_DEBUG_FILE", traceFile_.c_str(), 1);
    os2::trace::reconfigure();
    // The shell reads its settings from a profile of its own, not the user's.
    setenv("USER_INI", (::testing::TempDir() + "shell-profile-" + std::to_string(getpid()) + ".ini").c_str(), 1);

    static char program[] = "varek";
    char* argv[] = { program, nullptr };
    hab = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab, 0);
    TakeStartupFile(1, argv);
    CreateMutexes();
    ASSERT_TRUE(InitMainWindow());
    ASSERT_FALSE(WinIsWindowVisible(hwndFrame)) << "the window shows only once it is placed";
    // Called for its draining alone: the window was built hidden, and the messages handled here
    // run the deferred initialisation that places and shows it.
    quitPosted();
    ASSERT_TRUE(WinIsWindowVisible(hwndFrame));
}

void ShellTest::TearDownTestSuite()
{
    if (hwndHelp) {
        WinDestroyHelpInstance(hwndHelp);
        WinAssociateHelpInstance(NULLHANDLE, hwndFrame);
    }
    WinDestroyWindow(hwndFrame);
    WinDestroyMsgQueue(hmq_);
    CloseMutexes();
    WinTerminate(hab);
    std::remove(traceFile_.c_str());
    // The profile's path is kept only in the environment, so the file has to go before the
    // variable does.
    std::remove(getenv("USER_INI"));
    unsetenv("USER_INI");
    unsetenv("OS2_DEBUG");
    unsetenv("OS2_DEBUG_FILE");
    os2::trace::reconfigure();
}

namespace {

// Messages sent directly to a window procedure, or handled by a message box's own loop, do not
// appear here.
std::vector<ULONG> dispatchedMessages;

VOID Dispatch(QMSG& qmsg)
{
    dispatchedMessages.push_back(qmsg.msg);
    WinDispatchMsg(hab, &qmsg);
}

} // namespace

size_t ShellTest::dispatched(ULONG msg)
{
    return std::count(dispatchedMessages.begin(), dispatchedMessages.end(), msg);
}

void ShellTest::SetUp()
{
    // A test may have marked a job as running; a monitor thread may still
    // look at the slot.
    for (Job& job : aJobs) {
        DosRequestMutexSem(job.hmtx, SEM_INDEFINITE_WAIT);
        job.slot.idSession = 0;
        DosReleaseMutexSem(job.hmtx);
    }
    // Draining comes before the two resets below, so that what the last test left behind is
    // neither counted nor traced for this one.
    quitPosted();
    dispatchedMessages.clear();
    std::ofstream(traceFile_, std::ios::trunc);
}

QWidget* ShellTest::frameWidget()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QDialog*>(w) && !w->inherits("QMenu"))
            return w;
    return nullptr;
}

std::vector<support::TraceEvent> ShellTest::trace(const std::string& channel)
{
    return support::having(support::readTrace(traceFile_), { { "ch", QString::fromStdString(channel) } });
}

// Returns at once, so call it before the step that opens the box. A tick without a box waits for
// the next one until 10 seconds are over.
void ShellTest::answerNextBox(Answer answer)
{
    // Polls for the box from inside its modal loop; gives up after a while so
    // that a box that never comes fails the test instead of hanging it.
    auto* timer = new QTimer;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    QObject::connect(timer, &QTimer::timeout, [timer, answer, deadline] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box && std::chrono::steady_clock::now() < deadline)
            return;
        // Stopped before the answer is given, so that no later tick answers a second box.
        timer->stop();
        // The timer is still emitting the signal that runs this lambda; deleting it directly would
        // destroy both under way.
        timer->deleteLater();
        if (!box) {
            ADD_FAILURE() << "no message box came";
            return;
        }
        if (answer == Answer::enter) {
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        QString text = answer == Answer::yes ? "Yes" : "No";
        for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
            if (button->text().remove('&') == text) {
                button->click();
                return;
            }
        ADD_FAILURE() << "the box has no button " << text.toStdString();
    });
    timer->start(20);
}

bool ShellTest::waitUntil(const std::function<bool()>& done, std::chrono::seconds watchdog)
{
    return support::runUntil(done, watchdog, Dispatch);
}

// WinGetMsg waits on an empty queue, so something must be posted first. WM_QUIT makes it return
// FALSE and is handed back without being dispatched.
QMSG ShellTest::dispatchNext()
{
    QMSG qmsg;
    if (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        Dispatch(qmsg);
    return qmsg;
}

bool ShellTest::quitPosted()
{
    // A sentinel posted now arrives after everything queued before it; more
    // rounds follow while the messages handled post others in turn.
    bool quit = false;
    // One queued message that posts nothing takes two rounds: the first handles it and sets busy,
    // the second meets only its sentinel and ends the loop.
    for (bool busy = true; busy;) {
        QMSG qmsg;
        busy = false;
        WinPostMsg(client(), WM_SENTINEL, MPVOID, MPVOID);
        for (;;) {
            if (!WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
                quit = true;
                // The sentinel is still to come; reading on to it keeps this quit from reaching
                // the next test.
                continue;
            }
            if (qmsg.msg == WM_SENTINEL && qmsg.hwnd == client())
                break;
            Dispatch(qmsg);
            busy = true;
        }
    }
    return quit;
}
