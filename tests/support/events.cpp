// SPDX-License-Identifier: GPL-2.0-or-later
// The wait that runs events, apart from the plain one: only the programs
// that use it link the PM core.
#include "support/wait.h"

#include "pm/queue.h"

#include <os2/os2.h>

#include <QCoreApplication>
#include <QTimer>

namespace support {

bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds watchdog,
    const std::function<void(QMSG&)>& dispatch)
{
    // The tick wakes Qt's loop at the poll's interval while nothing else
    // happens, so the condition is looked at again.
    QTimer tick;
    tick.start(20ms);
    std::shared_ptr<os2::pm::MessageQueue> queue = os2::pm::currentQueue();
    return waitUntil(condition, watchdog, [&queue, &dispatch] {
        QMSG msg;
        if (queue && queue->peek(msg)) {
            if (dispatch)
                dispatch(msg);
            else
                WinDispatchMsg(NULLHANDLE, &msg);
            return;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
}

} // namespace support
