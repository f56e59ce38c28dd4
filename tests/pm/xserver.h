// SPDX-License-Identifier: GPL-2.0-or-later
// The shell's frames on a real X server, for tests that read them back from
// X: the server started before PM, a connection of the test's own to it, and
// the 32-bit properties of its windows.
#pragma once

#include "support/desktop.h"
#include "support/pm.h"

// GoogleTest first: Xlib's macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <os2/os2.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>
#include <vector>

inline HAB hab;
inline std::unique_ptr<support::Desktop> server;
inline Display* display;

class XServerEnvironment : public support::PmEnvironment {
public:
    explicit XServerEnvironment(support::Desktop::WindowManager windowManager)
        : support::PmEnvironment("")
        , windowManager_(windowManager)
    {
    }

protected:
    void beforePm() override
    {
        server = std::make_unique<support::Desktop>(windowManager_);
        ASSERT_TRUE(server->ready());
        setenv("DISPLAY", server->display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    void prepare() override
    {
        hab = anchor();
        ASSERT_TRUE(WinRegisterClass(hab, "VAREK", WinDefWindowProc, 0, 0));
        display = XOpenDisplay(server->display().c_str());
        ASSERT_NE(display, nullptr);
    }
    void finish() override
    {
        XCloseDisplay(display);
        server.reset();
    }

private:
    support::Desktop::WindowManager windowManager_;
};

inline std::vector<long> property(::Window window, const char* name, Atom type)
{
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, type, &actual, &format,
            &count, &after, &data)
            == Success
        && data && format == 32)
        values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data)
        XFree(data);
    return values;
}
