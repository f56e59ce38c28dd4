// SPDX-License-Identifier: GPL-2.0-or-later
#include "qt/wait.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <poll.h>

namespace os2::qt {

// Blocks in poll when there is no application or the caller is off its thread; otherwise runs Qt
// events until a notifier or timer sets its flag.
bool waitReadable(int fd, int timeoutMs)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        pollfd readable { fd, POLLIN, 0 };
        int ready;
        while ((ready = poll(&readable, 1, timeoutMs)) < 0 && errno == EINTR) { }
        // Zero means timeout and negative an error; a hangup also counts as ready.
        return ready > 0;
    }
    bool ready = false;
    bool expired = false;
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        ready = true;
        // Unread data would keep the notifier firing.
        notifier.setEnabled(false);
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] { expired = true; });
    // Its timeout also wakes processEvents, which would otherwise block on a silent descriptor.
    deadline.start(timeoutMs);
    while (!ready && !expired)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    return ready;
}

} // namespace os2::qt
