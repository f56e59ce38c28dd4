// SPDX-License-Identifier: GPL-2.0-or-later
// Wayland desktops. No Wayland client may raise, minimize or drop onto
// another client's window, but XWayland is an X server like any other: with
// it the shell and its sessions are X11 clients, and the desktop works for
// them as on X11.
#pragma once

#include <string>
#include <vector>

namespace os2::x11 {

// WAYLAND_DISPLAY is set.
bool waylandDesktop();

// A Wayland desktop whose XWayland the process can reach ($DISPLAY opens).
bool onXWayland();

// A Wayland desktop without XWayland: other programs' windows are out of reach.
bool withoutXWayland();

// NAME=value settings that choose the X11 back end of the common toolkits,
// for the programs of a session on XWayland.
const std::vector<std::string>& x11Backends();

} // namespace os2::x11
