// SPDX-License-Identifier: GPL-2.0-or-later
#include "windowimage.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

QImage windowImage(const std::string& display, unsigned long window)
{
    std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(display.c_str()), XCloseDisplay);
    if (!connection)
        return {};
    // A window that goes meanwhile is an error the default handler would
    // end the test for.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    QImage result;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(connection.get(), window, &attributes) && attributes.map_state == IsViewable) {
        // XDestroyImage is a macro: it has no address of its own.
        auto destroy = [](XImage* image) { XDestroyImage(image); };
        std::unique_ptr<XImage, decltype(destroy)> image(
            XGetImage(connection.get(), window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap),
            destroy);
        if (image) {
            result = QImage(attributes.width, attributes.height, QImage::Format_RGB32);
            for (int y = 0; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x)
                    result.setPixel(x, y, QRgb(XGetPixel(image.get(), x, y) & 0xffffff));
        }
    }
    XSync(connection.get(), False);
    XSetErrorHandler(previous);
    return result;
}
