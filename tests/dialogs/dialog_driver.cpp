// SPDX-License-Identifier: GPL-2.0-or-later
#include "dialogs/dialog_driver.h"
#include "base/processwide.h"

#include "pm/queue.h"
#include "pm/window.h"
#include "support/trace.h"
#include "support/wait.h"
#include "trace/trace.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "core/globals.h"

namespace dialogtest {

namespace {

// Runs modal dialogs from a test and operates them through simulated Qt input. initPm has to come
// first and endPm last; in between, runDialog opens a dialog and lets a timer run the test's
// script inside the dialog's own loop, while whenDialogShown waits for a dialog that other code
// opens. The input helpers send mouse and key events and then handle the Qt events and PM messages
// that result, and the query helpers read the controls back. The dialog handle and the ended flag
// are shared by the whole file and describe one dialog at a time.
support::TraceFile trace;

// The procedure under test, which RecordingDlgProc passes each message on to; runDialog has to set
// it before WinDlgBox starts sending messages.
PFNWP realProc = nullptr;
HWND hwndDialog = NULLHANDLE;
// Holds the answer of the latest dialogEnded call, not a live state; it is cleared when a new
// dialog is taken up.
bool ended = false;
HMQ hmq = NULLHANDLE;

// Notes the dialog's handle before the real procedure sees WM_INITDLG, so it is known even if that
// procedure dismisses the dialog straight away.
MRESULT EXPENTRY RecordingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_INITDLG)
        hwndDialog = hwnd;
    return realProc(hwnd, msg, mp1, mp2);
}

// A list box may itself be the view, while a combination box contains one; both are tried. The
// result is nullptr when there is neither.
QAbstractItemView* itemViewOf(HWND hwndDlg, ULONG id)
{
    QWidget* widget = widgetOf(hwndDlg, id);
    if (auto* view = qobject_cast<QAbstractItemView*>(widget))
        return view;
    return widget ? widget->findChild<QAbstractItemView*>() : nullptr;
}

// Compares the whole text in the first column and takes the first match. Without a match the index
// is invalid, which callers must check.
QModelIndex indexOfText(QAbstractItemView* view, const std::string& text)
{
    QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); row++) {
        QModelIndex index = model->index(row, 0);
        if (model->data(index).toString() == QString::fromStdString(text))
            return index;
    }
    return {};
}

// Not null exactly while message boxes are being answered; created by answerMessageBoxes and
// deleted by stopAnsweringMessageBoxes.
QTimer* messageBoxTimer = nullptr;

// A user starts typing once the dialog is there: shown and active.
void waitUntilActive(HWND hwndDlg)
{
    os2::pm::Window* window = os2::processWide<os2::pm::WindowTable>().find(hwndDlg);
    if (!window || !window->widget)
        return;
    QWidget* top = window->widget->window();
    // Qt's events, but no deferred deletes: this runs inside the script of a
    // timer that has let itself go.
    support::waitUntil([top] { return QApplication::activeWindow() == top; }, std::chrono::seconds(15),
        [] { QApplication::processEvents(QEventLoop::AllEvents, 10); });
    EXPECT_EQ(QApplication::activeWindow(), top) << "the dialog did not become active";
}

} // namespace

void initPm()
{
    // The process id in the name keeps test processes that run at the same time out of each
    // other's trace.
    trace = support::TraceFile(::testing::TempDir() + "dialogs-trace-" + std::to_string(getpid()) + ".jsonl");
    std::remove(trace.path().c_str());
    // The variables must be in place before reconfigure() and before the first PM call.
    setenv("OS2_DEBUG", "msgbox,alarm", 1);
    setenv("OS2_DEBUG_FILE", trace.path().c_str(), 1);
    os2::trace::reconfigure();
    hab = WinInitialize(0);
    hmq = WinCreateMsgQueue(hab, 0);
    WinLoadString(hab, NULLHANDLE, 303, sizeof szCaption, szCaption);
}

// The queue goes before the anchor block it was created with.
void endPm()
{
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    std::remove(trace.path().c_str());
}

// Keeps the message texts in the order they were shown and counts the alarms; events of other
// channels are dropped.
Feedback takeFeedback()
{
    Feedback feedback;
    for (const support::TraceEvent& event : trace.take()) {
        if (event.has({ { "ch", "msgbox" } }))
            feedback.messages.push_back(event.text("text").toStdString());
        else if (event.has({ { "ch", "alarm" } }))
            feedback.alarms++;
    }
    return feedback;
}

ULONG runDialog(PFNWP proc, ULONG id, const std::function<void(HWND)>& script)
{
    realProc = proc;
    hwndDialog = NULLHANDLE;
    ended = false;
    bool timedOut = false;

    QTimer start;
    start.setSingleShot(true);
    // WinDlgBox does not return while the dialog is open, so the script is queued beforehand and
    // runs from the dialog's loop. Capturing by reference works because the timers are locals that
    // live until after WinDlgBox and cannot fire once this function has returned.
    QObject::connect(&start, &QTimer::timeout, [&] {
        if (hwndDialog == NULLHANDLE) {
            ADD_FAILURE() << "dialog " << id << " did not start";
            return;
        }
        waitUntilActive(hwndDialog);
        script(hwndDialog);
        // The flag is refreshed by the input helpers. A script that closes the dialog some other
        // way has to call dialogEnded() itself before it returns.
        if (!ended) {
            ADD_FAILURE() << "dialog " << id << " still open after the script";
            // Dismissing the dialog lets WinDlgBox return, so one failed script does not hang the
            // whole run.
            WinDismissDlg(hwndDialog, 0xFFFF);
        }
        // The script dispatched the PM messages itself, the dialog's
        // wake-up among them: wake its loop again.
        WinPostMsg(NULLHANDLE, WM_NULL, MPVOID, MPVOID);
    });
    start.start(0);

    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        // An open message box runs a loop of its own above the dialog's, so it has to be closed
        // before dismissing the dialog can take effect.
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
        if (hwndDialog != NULLHANDLE && !ended)
            WinDismissDlg(hwndDialog, 0xFFFF);
    });
    // 20 seconds is longer than the 15 that waitUntilActive may use up.
    watchdog.start(20000);

    ULONG result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, RecordingDlgProc, NULLHANDLE, id, &hwndHelp);
    // Boxes of a later dialog must not be answered unless its test asks for that.
    stopAnsweringMessageBoxes();
    EXPECT_FALSE(timedOut) << "dialog " << id << " hung";
    return result;
}

// Returns at once and looks for the dialog every 10 ms for up to 10 seconds. The captures are
// copies, because the timer fires after this function has returned.
void whenDialogShown(ULONG idDialog, std::function<void(HWND)> script)
{
    auto* poll = new QTimer;
    auto deadline = std::make_shared<QDeadlineTimer>(10000);
    QObject::connect(poll, &QTimer::timeout, [=] {
        HWND hwndFound = NULLHANDLE;
        for (HWND hwnd : os2::processWide<os2::pm::WindowTable>().handles()) {
            os2::pm::Window* window = os2::processWide<os2::pm::WindowTable>().find(hwnd);
            if (window && window->className == WC_FRAME && window->id == idDialog && WinIsWindowVisible(hwnd))
                hwndFound = hwnd;
        }
        if (hwndFound == NULLHANDLE && !deadline->hasExpired())
            return;
        // Stopped before the script, which handles events itself: another tick in there would run
        // the script a second time. deleteLater is used because the timer is still inside its own
        // signal.
        poll->stop();
        poll->deleteLater();
        if (hwndFound == NULLHANDLE) {
            ADD_FAILURE() << "dialog " << idDialog << " did not open";
            return;
        }
        // Points the shared state at this dialog, so that dialogEnded() and the input helpers
        // judge the right one.
        hwndDialog = hwndFound;
        ended = false;
        waitUntilActive(hwndFound);
        script(hwndFound);
        if (!dialogEnded()) {
            ADD_FAILURE() << "dialog " << idDialog << " still open after the script";
            WinDismissDlg(hwndFound, 0xFFFF);
        }
        WinPostMsg(NULLHANDLE, WM_NULL, MPVOID, MPVOID);
    });
    poll->start(10);
}

bool dialogEnded()
{
    // A dismissed dialog is hidden until WinDlgBox returns.
    ended = hwndDialog == NULLHANDLE || !WinIsWindowVisible(hwndDialog);
    return ended;
}

// A missing control is recorded as a failure; a window that merely has no widget gives nullptr
// without one.
QWidget* widgetOf(HWND hwndDlg, ULONG id)
{
    HWND hwnd = WinWindowFromID(hwndDlg, id);
    os2::pm::Window* window = os2::processWide<os2::pm::WindowTable>().find(hwnd);
    EXPECT_NE(window, nullptr) << "no control " << id;
    return window ? window->widget.data() : nullptr;
}

// Lets the input take effect: Qt's events, and the PM messages they posted
// (a push button posts its WM_COMMAND), as the dialog's loop would.
static void afterInput()
{
    auto queue = os2::pm::currentQueue();
    // Qt events can post PM messages and those can cause new Qt events, so a single pass could
    // leave some unhandled.
    for (int round = 0; round < 3; round++) {
        QApplication::processEvents();
        QMSG qmsg;
        while (queue && queue->peek(qmsg))
            WinDispatchMsg(hab, &qmsg);
    }
    dialogEnded();
}

void click(HWND hwndDlg, ULONG id)
{
    QWidget* widget = widgetOf(hwndDlg, id);
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton);
    afterInput();
}

void pressKey(HWND hwndDlg, ULONG id, int qtKey)
{
    QWidget* widget = widgetOf(hwndDlg, id);
    ASSERT_NE(widget, nullptr);
    // A combination box takes its keys in the entry field inside it, so the key goes there when
    // there is one.
    if (auto* edit = widget->findChild<QLineEdit*>())
        widget = edit;
    QTest::keyClick(widget, Qt::Key(qtKey));
    afterInput();
}

void typeText(HWND hwndDlg, ULONG id, const std::string& text)
{
    QWidget* widget = widgetOf(hwndDlg, id);
    ASSERT_NE(widget, nullptr);
    if (!qobject_cast<QLineEdit*>(widget)) {
        widget = widget->findChild<QLineEdit*>();
        ASSERT_NE(widget, nullptr) << "control " << id << " has no entry field";
    }
    // Selects the old contents so that the typed text replaces them. An empty text types nothing,
    // which is why Backspace has to remove the selection.
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    if (text.empty())
        QTest::keyClick(widget, Qt::Key_Backspace);
    else
        QTest::keyClicks(widget, QString::fromStdString(text));
    afterInput();
}

static void clickItemTimes(HWND hwndDlg, ULONG id, const std::string& text, bool twice)
{
    QAbstractItemView* view = itemViewOf(hwndDlg, id);
    ASSERT_NE(view, nullptr);
    QModelIndex index = indexOfText(view, text);
    ASSERT_TRUE(index.isValid()) << "no item \"" << text << "\" in control " << id;
    // An item outside the visible part could not be hit, so it is scrolled into view before its
    // rectangle is asked for. That rectangle is relative to the viewport, which therefore receives
    // the clicks.
    view->scrollTo(index);
    QPoint point = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
    if (twice)
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, point);
    afterInput();
}

void clickItem(HWND hwndDlg, ULONG id, const std::string& text)
{
    clickItemTimes(hwndDlg, id, text, false);
}

void doubleClickItem(HWND hwndDlg, ULONG id, const std::string& text)
{
    clickItemTimes(hwndDlg, id, text, true);
}

void answerMessageBoxes()
{
    // A second call keeps the running timer instead of leaking it.
    if (messageBoxTimer)
        return;
    messageBoxTimer = new QTimer;
    QObject::connect(messageBoxTimer, &QTimer::timeout, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                // Presses the default button, or the first one if there is no default; a box
                // without buttons is left alone.
                QAbstractButton* button = box->defaultButton();
                if (!button && !box->buttons().isEmpty())
                    button = box->buttons().first();
                if (button)
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        }
    });
    messageBoxTimer->start(20);
}

void stopAnsweringMessageBoxes()
{
    // Deleting a null pointer does nothing, so runDialog can call this whether or not answering
    // was started.
    delete messageBoxTimer;
    messageBoxTimer = nullptr;
}

std::string dlgItemText(HWND hwndDlg, ULONG id)
{
    CHAR sz[CCHMESSAGE];
    WinQueryDlgItemText(hwndDlg, id, sizeof sz, sz);
    return sz;
}

std::vector<std::string> listItems(HWND hwndDlg, ULONG id)
{
    std::vector<std::string> items;
    LONG count = (LONG)LONGFROMMR(WinSendDlgItemMsg(hwndDlg, id, LM_QUERYITEMCOUNT, MPVOID, MPVOID));
    for (LONG i = 0; i < count; i++) {
        CHAR sz[CCHTEXT];
        WinSendDlgItemMsg(hwndDlg, id, LM_QUERYITEMTEXT, MPFROMITEMINDEX(i, sizeof sz), MPFROMP(sz));
        items.emplace_back(sz);
    }
    return items;
}

std::string selectedItem(HWND hwndDlg, ULONG id)
{
    SHORT item = SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, id, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID));
    // No selection gives an empty string, the same as a selected item with an empty text.
    if (item == LIT_NONE)
        return {};
    CHAR sz[CCHTEXT];
    WinSendDlgItemMsg(hwndDlg, id, LM_QUERYITEMTEXT, MPFROM2SHORT(item, sizeof sz), MPFROMP(sz));
    return sz;
}

bool isChecked(HWND hwndDlg, ULONG id)
{
    return SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, id, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
}

ULONG focusId(HWND hwndDlg)
{
    // The focus may sit in a part of a control (a combination box's field).
    for (HWND hwnd = WinQueryFocus(HWND_DESKTOP); hwnd != NULLHANDLE; hwnd = WinQueryWindow(hwnd, QW_PARENT)) {
        if (WinQueryWindow(hwnd, QW_PARENT) == hwndDlg) {
            os2::pm::Window* window = os2::processWide<os2::pm::WindowTable>().find(hwnd);
            return window ? window->id : 0;
        }
    }
    return 0;
}

} // namespace dialogtest
