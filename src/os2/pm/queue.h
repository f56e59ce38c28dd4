// SPDX-License-Identifier: GPL-2.0-or-later
// A PM message queue: messages posted from any thread, taken by the thread
// that owns the queue while Qt's event loop runs underneath.
#pragma once

#include <os2/pm.h>

#include <deque>
#include <memory>
#include <mutex>

class QObject;

namespace os2::pm {

class MessageQueue {
public:
    // Made on the owning (GUI) thread; wakes it through Qt's event queue.
    MessageQueue();
    ~MessageQueue();

    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // Any thread; false once the queue is closed.
    bool post(const QMSG& msg);

    // Owning thread: takes the next message, waiting (Qt's loop running) for one.
    QMSG get();

    // Owning thread: takes the next message if there is one.
    bool peek(QMSG& msg);

    // Owning thread: puts messages taken earlier back in front, in order.

    // Owning thread: no further posts are taken.
    void close();

private:
    std::mutex mutex_;
    std::deque<QMSG> messages_;
    std::unique_ptr<QObject> waker_;
    bool wakePending_ = false;
    bool closed_ = false;
};

// The queue of the calling thread, nullptr when it has none.
std::shared_ptr<MessageQueue> currentQueue();

// Runs one step of a modal loop: gets one message and dispatches it. Returns
// false on WM_QUIT, which it posts again so that the outer loop ends too.
bool dispatchOne();

} // namespace os2::pm
