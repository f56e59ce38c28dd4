// SPDX-License-Identifier: GPL-2.0-or-later
#include "pm/queue.h"
#include "base/handletable.h"
#include "base/processwide.h"

#include "pm/hooks.h"
#include "pm/window.h"
#include "qt/application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <climits>
#include <map>

namespace os2::pm {
namespace {

// Only wakes the owning thread's loop; the loop itself takes the messages.
class Waker : public QObject {
public:
    explicit Waker(std::function<void()> woken)
        : woken_(std::move(woken))
    {
    }

    static QEvent::Type type()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    bool event(QEvent* event) override
    {
        if (event->type() != type())
            return QObject::event(event);
        woken_();
        return true;
    }

private:
    std::function<void()> woken_;
};

// Holds a second reference beside threadQueue; WinDestroyMsgQueue drops both.
struct MessageQueues {
    HandleTable<HMQ, std::shared_ptr<MessageQueue>> table;
};

// Set and cleared together with threadQueueHandle, so a thread has either both or neither.
thread_local std::shared_ptr<MessageQueue> threadQueue;
thread_local HMQ threadQueueHandle = NULLHANDLE;

ULONG now()
{
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return static_cast<ULONG>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

} // namespace

MessageQueue::MessageQueue()
    : waker_(std::make_unique<Waker>([this] {
        // Clearing the flag lets the next post queue a new wake event.
        std::lock_guard lock(mutex_);
        wakePending_ = false;
    }))
{
}

// Defined here because the header only declares QObject, and deleting waker_ needs the full type.
MessageQueue::~MessageQueue() = default;

bool MessageQueue::post(const QMSG& msg)
{
    std::lock_guard lock(mutex_);
    if (closed_)
        return false;
    messages_.push_back(msg);
    // One wake event covers all messages posted before it is handled: three quick posts give three
    // messages but one event. The flag changes under the same lock as the deque, so a post either
    // finds an event still due or queues a new one, and get does not sleep through it.
    if (!wakePending_) {
        wakePending_ = true;
        QCoreApplication::postEvent(waker_.get(), new QEvent(Waker::type()));
    }
    return true;
}

// Removes the message it returns; on an empty queue msg is left as it was.
bool MessageQueue::peek(QMSG& msg)
{
    std::lock_guard lock(mutex_);
    if (messages_.empty())
        return false;
    msg = messages_.front();
    messages_.pop_front();
    return true;
}

QMSG MessageQueue::get()
{
    QMSG msg;
    // Queued messages come before Qt events: Qt is run only once the deque is empty, and the deque
    // is checked again after each batch.
    while (!peek(msg)) {
        // processEvents does not carry out deleteLater by itself, so without this such objects
        // would pile up while this loop runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return msg;
}

void MessageQueue::close()
{
    // Declared outside the locked block so that the Waker is destroyed after mutex_ is released.
    // Its pending event goes with it, and closed_ keeps post from using the empty waker_.
    std::unique_ptr<QObject> waker;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        messages_.clear();
        waker = std::move(waker_);
    }
}

std::shared_ptr<MessageQueue> currentQueue()
{
    return threadQueue;
}

bool dispatchOne()
{
    // The local reference keeps the queue alive if a handler run from get destroys it.
    std::shared_ptr<MessageQueue> queue = currentQueue();
    if (!queue)
        return false;
    QMSG msg = queue->get();
    if (msg.msg == WM_QUIT) {
        queue->post(msg);
        return false;
    }
    callProc(msg.hwnd, msg.msg, msg.mp1, msg.mp2);
    return true;
}

} // namespace os2::pm

using namespace os2::pm;

HAB APIENTRY WinInitialize(ULONG)
{
    return os2::qt::initialize();
}

BOOL APIENTRY WinTerminate(HAB hab)
{
    return os2::qt::terminate(hab);
}

HMQ APIENTRY WinCreateMsgQueue(HAB, LONG)
{
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        // Windows live on the GUI thread only.
        setLastError(PMERR_WRONG_THREAD);
        return NULLHANDLE;
    }
    if (threadQueue) {
        setLastError(PMERR_MSG_QUEUE_ALREADY_EXISTS);
        return NULLHANDLE;
    }
    auto queue = std::make_shared<MessageQueue>();
    HMQ hmq = os2::processWide<MessageQueues>().table.add(queue);
    threadQueue = queue;
    threadQueueHandle = hmq;
    return hmq;
}

BOOL APIENTRY WinDestroyMsgQueue(HMQ hmq)
{
    // The NULLHANDLE test matters on a thread without a queue: its threadQueueHandle is NULLHANDLE
    // too, and the code below would use a null threadQueue.
    if (hmq == NULLHANDLE || hmq != threadQueueHandle) {
        setLastError(PMERR_NO_MSG_QUEUE);
        return FALSE;
    }
    // Windows of this thread go with their queue.
    for (HWND hwnd : os2::processWide<WindowTable>().handles())
        if (Window* window = os2::processWide<WindowTable>().find(hwnd);
            window && window->queue == threadQueue && (window->parent == HWND_DESKTOP || window->parent == NULLHANDLE))
            WinDestroyWindow(hwnd);
    // Comes after the windows are destroyed, so their handlers can still post while they go.
    threadQueue->close();
    os2::processWide<MessageQueues>().table.remove(hmq);
    threadQueue.reset();
    threadQueueHandle = NULLHANDLE;
    return TRUE;
}

BOOL APIENTRY WinGetMsg(HAB, PQMSG pqmsg, HWND, ULONG, ULONG)
{
    std::shared_ptr<MessageQueue> queue = currentQueue();
    if (!queue || !pqmsg) {
        setLastError(queue ? PMERR_INVALID_PARAMETER : PMERR_NO_MSG_QUEUE);
        return FALSE;
    }
    *pqmsg = queue->get();
    // WM_QUIT is handed out and taken off the queue here, whereas dispatchOne posts it again.
    // FALSE can also mean an error.
    return pqmsg->msg != WM_QUIT;
}

MRESULT APIENTRY WinDispatchMsg(HAB, PQMSG pqmsg)
{
    if (!pqmsg)
        return 0;
    return callProc(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

BOOL APIENTRY WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    QMSG qmsg { hwnd, msg, mp1, mp2, now(), { 0, 0 }, 0 };
    // No window means the calling thread's own queue; WinMessageBox wakes its loop this way.
    if (hwnd == NULLHANDLE) {
        std::shared_ptr<MessageQueue> queue = currentQueue();
        if (!queue) {
            setLastError(PMERR_NO_MSG_QUEUE);
            return FALSE;
        }
        return queue->post(qmsg);
    }
    std::optional<PostTarget> target = os2::processWide<WindowTable>().postTarget(hwnd);
    if (!target) {
        setLastError(PMERR_INVALID_HWND);
        return FALSE;
    }
    if (target->foreign)
        return target->foreign->post(msg, mp1, mp2);
    if (!target->queue || !target->queue->post(qmsg)) {
        setLastError(PMERR_NO_MSG_QUEUE);
        return FALSE;
    }
    return TRUE;
}

MRESULT APIENTRY WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    std::optional<PostTarget> target = os2::processWide<WindowTable>().postTarget(hwnd);
    if (!target) {
        setLastError(PMERR_INVALID_HWND);
        return 0;
    }
    if (target->foreign) {
        // A foreign target is only posted to, so the caller gets 0 and not the handler's answer.
        target->foreign->post(msg, mp1, mp2);
        return 0;
    }
    if (target->queue != currentQueue()) {
        // Sending between threads is not needed: other threads only post.
        setLastError(PMERR_WRONG_THREAD);
        return 0;
    }
    return callProc(hwnd, msg, mp1, mp2);
}

ULONG APIENTRY WinStartTimer(HAB, HWND hwnd, ULONG idTimer, ULONG dtTimeout)
{
    Window* window = windowOf(hwnd);
    if (!window)
        return 0;
    // The id must fit the short that WM_TIMER carries, and 0 is the failure answer.
    if (idTimer == 0 || idTimer > 0xFFFF) {
        setLastError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    // The lookup makes an empty entry for a new id; a known id keeps its timer, which start below
    // restarts with the new interval.
    std::unique_ptr<QTimer>& timer = window->timers[idTimer];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        // Never early: a pause the user sees is not cut short.
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(
            timer.get(), &QTimer::timeout, [hwnd, idTimer] { WinPostMsg(hwnd, WM_TIMER, MPFROMSHORT(idTimer), 0); });
    }
    // QTimer takes an int, so a longer time is cut to INT_MAX instead of turning negative.
    timer->start(static_cast<int>(std::min<ULONG>(dtTimeout, INT_MAX)));
    return idTimer;
}

BOOL APIENTRY WinStopTimer(HAB, HWND hwnd, ULONG idTimer)
{
    Window* window = windowOf(hwnd);
    if (!window)
        return FALSE;
    // Erasing deletes the QTimer, but a WM_TIMER already in the queue stays there.
    if (window->timers.erase(idTimer) == 0) {
        setLastError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

MRESULT APIENTRY WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    HWND item = WinWindowFromID(hwndDlg, idItem);
    return item ? WinSendMsg(item, msg, mp1, mp2) : 0;
}
