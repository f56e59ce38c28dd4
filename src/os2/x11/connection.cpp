// SPDX-License-Identifier: GPL-2.0-or-later
#include "x11/connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <mutex>

namespace os2::x11 {
namespace {

// Windows of other programs disappear between any two requests; such errors
// are answered by the failed reply itself, so the handler only keeps Xlib
// from ending the process.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

// Latin-1 codes equal the Unicode code points, so each byte from 0x80 up becomes two UTF-8 bytes:
// 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
std::string latin1ToUtf8(const unsigned char* text, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = text[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Owns the buffer that Xlib allocates for a property, so that each early return frees it too.
struct PropertyData {
    unsigned char* data = nullptr;
    ~PropertyData()
    {
        if (data)
            XFree(data);
    }
};

} // namespace

std::unique_ptr<Connection> Connection::open(const char* displayName)
{
    static std::once_flag once;
    // XInitThreads has to come before other Xlib calls, so it runs ahead of the first
    // XOpenDisplay. The error handler is one for the whole process, not one per connection.
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(ignoreError);
    });
    Display* display = XOpenDisplay(displayName);
    if (!display)
        return nullptr;
    return std::unique_ptr<Connection>(new Connection(display));
}

Connection::~Connection()
{
    XCloseDisplay(display_);
}

std::optional<std::vector<unsigned long>> Connection::longs(Window window, Atom property, Atom type) const
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    PropertyData value;
    // The length is counted in 32-bit units, so at most 65536 items are read. A property of
    // another type still returns Success, with its real type and no items, and a missing one has
    // type None; hence the checks after the call.
    if (XGetWindowProperty(
            display_, window, property, 0, 0x10000, False, type, &actualType, &format, &count, &remaining, &value.data)
            != Success
        || actualType != type || format != 32)
        return std::nullopt;
    // Xlib hands 32-bit items over as longs.
    auto* items = reinterpret_cast<unsigned long*>(value.data);
    return std::vector<unsigned long>(items, items + count);
}

std::optional<unsigned long> Connection::firstLong(Window window, Atom property, Atom type) const
{
    auto items = longs(window, property, type);
    // A property can exist and hold no items.
    if (!items || items->empty())
        return std::nullopt;
    return items->front();
}

std::optional<std::string> Connection::textProperty(Window window, Atom property) const
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    PropertyData value;
    // Any type is accepted because the encoding of a title follows from its type, which is sorted
    // out below.
    if (XGetWindowProperty(display_, window, property, 0, 0x10000, False, AnyPropertyType, &actualType, &format, &count,
            &remaining, &value.data)
            != Success
        || actualType == None || format != 8)
        return std::nullopt;
    if (actualType == atom("UTF8_STRING"))
        return std::string(reinterpret_cast<char*>(value.data), count);
    if (actualType == XA_STRING)
        return latin1ToUtf8(value.data, count);
    XTextProperty text { value.data, actualType, format, count };
    char** list = nullptr;
    int items = 0;
    // A positive result only counts characters that could not be converted; negative ones are
    // errors.
    if (Xutf8TextPropertyToTextList(display_, &text, &list, &items) < Success || !list)
        return std::nullopt;
    std::string out = items > 0 ? list[0] : "";
    XFreeStringList(list);
    return out;
}

std::string Connection::title(Window window) const
{
    // An empty _NET_WM_NAME still counts as present; WM_NAME is read only when the first cannot be
    // read.
    if (auto name = textProperty(window, atom("_NET_WM_NAME")))
        return *name;
    return textProperty(window, XA_WM_NAME).value_or(std::string());
}

Time Connection::serverTime(Window own) const
{
    // An empty append changes nothing but still reports the server's time.
    Atom stamp = atom("_OS2_TIMESTAMP");
    unsigned char none = 0;
    XChangeProperty(display_, own, stamp, XA_INTEGER, 8, PropModeAppend, &none, 0);
    XEvent event;
    // Blocks until the event arrives, and takes only property events of this window out of the
    // queue; the others stay there for the connection's owner.
    XWindowEvent(display_, own, PropertyChangeMask, &event);
    return event.xproperty.time;
}

} // namespace os2::x11
