// SPDX-License-Identifier: GPL-2.0-or-later
// One connection to the X server, with the property reads that the desktop
// and the drag source share.
//
// Each user of X11 in the platform owns its connection and uses it from one
// thread at a time. X errors are never fatal here: windows of other programs
// can vanish at any moment, so every read reports failure as a value.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace os2::x11 {

class Connection {
public:
    // Connects to the named display (nullptr: $DISPLAY); nullptr when there is none.
    static std::unique_ptr<Connection> open(const char* displayName = nullptr);
    ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return display_; }
    Window root() const { return DefaultRootWindow(display_); }
    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

    // The 32-bit items (CARDINAL, WINDOW, ATOM) of a property of the given type;
    // empty when the window or the property is missing or has another type.
    std::optional<std::vector<unsigned long>> longs(Window window, Atom property, Atom type) const;
    std::optional<unsigned long> firstLong(Window window, Atom property, Atom type) const;

    // A window's title as UTF-8: _NET_WM_NAME, else WM_NAME.
    std::string title(Window window) const;

    // The server's current time, read from a PropertyNotify on a window of
    // ours that selects PropertyChangeMask.
    Time serverTime(Window own) const;

private:
    explicit Connection(Display* display)
        : display_(display)
    {
    }
    std::optional<std::string> textProperty(Window window, Atom property) const;

    Display* display_;
};

} // namespace os2::x11
