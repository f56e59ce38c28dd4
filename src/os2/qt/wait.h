// SPDX-License-Identifier: GPL-2.0-or-later
// Waiting on the GUI thread without freezing its windows.
#pragma once

namespace os2::qt {

// Waits until the descriptor is readable or `timeoutMs` have passed; true
// when it is readable. On the GUI thread Qt's events other than the user's
// input are handled meanwhile, so windows keep painting and answering the
// window manager, while no click or key can start anything in between.
bool waitReadable(int fd, int timeoutMs);

} // namespace os2::qt
