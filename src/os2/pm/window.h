// SPDX-License-Identifier: GPL-2.0-or-later
// The window table: every PM window is a record here, found by its 32-bit
// handle. Records are made and destroyed on the GUI thread; other threads
// only look up where a posted message goes and a window's child by its id,
// and the table answers them under its lock.
#pragma once

#include "base/handletable.h"

#include <os2/pm.h>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace os2::pm {

class ForeignWindow;
class MessageQueue;

// Messages of the platform's own, below WM_USER: the window text goes
// through the window procedure, so that each control keeps it where it
// shows it.
#define WM_SETWINDOWPARAMS 0x000B // mp1: const std::string* (CP850)
#define WM_QUERYWINDOWPARAMS 0x000C // mp1: std::string* to fill (CP850)

// State that only one kind of window has (a frame's menu, a list's items).
struct WindowExtra {
    virtual ~WindowExtra() = default;
};

struct Window {
    HWND hwnd = NULLHANDLE;
    std::string className;
    PFNWP proc = nullptr;
    ULONG classStyle = 0;
    HWND parent = NULLHANDLE;
    HWND owner = NULLHANDLE;
    USHORT id = 0;
    ULONG style = 0;
    std::string text; // CP850, for windows whose widget does not hold it
    std::vector<HWND> children; // in creation order; changed under the table's lock
    QPointer<QWidget> widget; // what shows the window
    QPointer<QWidget> container; // where the children's widgets go
    // Position and size in pixels, y from the bottom of the parent.
    LONG x = 0, y = 0, cx = 0, cy = 0;
    std::shared_ptr<MessageQueue> queue;
    std::shared_ptr<ForeignWindow> foreign;
    std::unique_ptr<WindowExtra> extra;
    std::map<ULONG, std::unique_ptr<QTimer>> timers; // by id; they end with the window
    bool destroying = false; // set under the table's lock

    template <class T> T* extraAs() { return dynamic_cast<T*>(extra.get()); }
};

// Where a post to a handle goes.
struct PostTarget {
    std::shared_ptr<MessageQueue> queue;
    std::shared_ptr<ForeignWindow> foreign;
};

class WindowTable {
public:
    // GUI thread. A record goes into its parent's children when added and
    // out of them when removed.
    Window& add(std::unique_ptr<Window> window); // gives it its handle
    std::unique_ptr<Window> remove(HWND hwnd);
    // Marks the window as being destroyed; nullptr when it already is.
    Window* beginDestroy(HWND hwnd);
    Window* find(HWND hwnd);
    Window* findByWidget(const QWidget* widget); // the widget or its nearest PM ancestor
    std::vector<HWND> handles();

    // Any thread.
    std::optional<PostTarget> postTarget(HWND hwnd);
    // The child with the id (NULLHANDLE: none); nothing for a dead parent.
    std::optional<HWND> childById(HWND parent, ULONG id);
    HWND addForeign(std::shared_ptr<ForeignWindow> window);
    void removeForeign(HWND hwnd);

private:
    // Our own windows and other programs' share the handles.
    struct Entry {
        std::unique_ptr<Window> window;
        std::shared_ptr<ForeignWindow> foreign;
    };
    using Table = HandleTable<HWND, Entry>;
    static Window* windowIn(Table::Locked& table, HWND hwnd);

    Table table_ { 0x00010000 };
};

// The record of a handle, or nullptr with PMERR_INVALID_HWND set. GUI thread.
Window* windowOf(HWND hwnd);

// The calling thread's last error; taking it clears it.
void setLastError(ERRORID error);
ERRORID takeLastError();

// Calls the window procedure (tracing WM_COMMAND); 0 for a dead handle.
MRESULT callProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The frame or dialog a window belongs to (itself for a top-level window).
HWND topLevelOf(HWND hwnd);

// A short name for the trace: "frame", "client", "dialog" or the class.
std::string traceName(HWND hwnd);

// Places a child's widget from its PM position; children of a container
// follow when it is resized, keeping their distance from its bottom.
void placeWidget(Window& window);
void placeChildren(Window& parent);

// CP850 window texts at the Qt boundary.
QString toQt(const std::string& cp850);
std::string fromQt(const QString& text);
// A control text with '~' marking the mnemonic, as Qt writes it with '&'.
QString mnemonicToQt(const std::string& cp850);

} // namespace os2::pm
