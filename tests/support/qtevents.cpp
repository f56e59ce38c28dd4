// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/wait.h"

#include <QCoreApplication>

namespace support {

void runQtEvents()
{
    QCoreApplication::processEvents();
    // processEvents() leaves deleteLater() objects alone, so their deletion is sent explicitly
    // here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pause();
}

} // namespace support
