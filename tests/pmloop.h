// SPDX-License-Identifier: GPL-2.0-or-later
// Runs the PM queue and Qt's events until a condition holds, for tests that
// drive windows in-process; false when the watchdog ran out first.
#pragma once

#include "pm/queue.h"

#include <os2/os2.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <functional>

inline bool runPmUntil(HAB hab, const std::function<bool()>& done, std::chrono::seconds watchdog)
{
    auto deadline = std::chrono::steady_clock::now() + watchdog;
    // Keeps the loop turning while nothing else happens, so the watchdog is seen.
    QTimer tick;
    tick.start(20);
    auto queue = os2::pm::currentQueue();
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QMSG msg;
        if (queue->peek(msg)) {
            WinDispatchMsg(hab, &msg);
            continue;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
