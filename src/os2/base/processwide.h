// SPDX-License-Identifier: GPL-2.0-or-later
// The platform's process-wide state (its handle tables and registries) is
// reached as processWide<T>(), one object of each type: made on first use
// and never destroyed. The shell leaves threads waiting when it ends (its
// monitor threads), and they may wake and call in while the process's static
// objects are being destroyed; with every table still whole, their calls fail
// cleanly on closed handles.
#pragma once

namespace os2 {

template <typename T> T& processWide()
{
    static T& instance = *new T;
    return instance;
}

} // namespace os2
