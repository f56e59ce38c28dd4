// SPDX-License-Identifier: GPL-2.0-or-later
// A bare Xlib client, as Xaw and Motif programs are to the desktop: one
// titled top-level window and no _NET_WM_PID. It runs until it is ended.
//
//   bare_client TITLE [DELAY_MS]    maps the window after the delay; a
//                                   negative delay: ends after it instead
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    int delay = argc > 2 ? std::atoi(argv[2]) : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::abs(delay)));
    if (delay < 0)
        return 0;
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
    XStoreName(display, window, argc > 1 ? argv[1] : "bare client");
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}
