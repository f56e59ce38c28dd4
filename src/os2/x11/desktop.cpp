// SPDX-License-Identifier: GPL-2.0-or-later
#include "x11/desktop.h"

#include "base/processwide.h"
#include "base/scopeexit.h"
#include "x11/connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

#include <cstdlib>
#include <functional>
#include <poll.h>

namespace os2::x11 {
namespace {

// Lists the top-level windows of an X display with their titles and processes, and activates or
// iconifies them. The shared desktop keeps one connection and caches the window manager check, the
// client list and each window's title and pid. Before a listing it reads the events that have
// arrived and drops just the cached values they make stale, so unchanged windows cost no new
// requests. A mutex serializes the public calls on a desktop. A separate watch, on a connection of
// its own, lets a caller sleep until something changes among the top-level windows.
struct Children {
    Window* list = nullptr;
    unsigned count = 0;
    ~Children()
    {
        if (list)
            XFree(list);
    }
};

// Opened once; a process that starts without a display keeps none.
struct SharedDesktop {
    std::unique_ptr<Desktop> desktop = Desktop::connect(nullptr);
};

} // namespace

Desktop* Desktop::shared()
{
    return processWide<SharedDesktop>().desktop.get();
}

std::unique_ptr<Desktop> Desktop::connect(const char* displayName)
{
    auto connection = Connection::open(displayName);
    if (!connection)
        return nullptr;
    return std::unique_ptr<Desktop>(new Desktop(std::move(connection)));
}

Desktop::Desktop(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection))
{
    Display* display = connection_->display();
    XSetWindowAttributes attributes {};
    attributes.event_mask = PropertyChangeMask;
    // This tiny input-only window is not mapped here; it selects property changes so that
    // serverTime() can get a timestamp from it.
    helper_ = XCreateWindow(display, connection_->root(), -1, -1, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
        CWEventMask, &attributes);
    int event = 0, error = 0;
    hasResources_ = XResQueryExtension(display, &event, &error);
    // Property changes on the root are what tell catchUp() that the client list or the window
    // manager has changed.
    XSelectInput(display, connection_->root(), PropertyChangeMask);
}

Desktop::~Desktop()
{
    // The connection is a member and closes after this body, so it is still open here.
    XDestroyWindow(connection_->display(), helper_);
}

void Desktop::catchUp()
{
    Display* display = connection_->display();
    // The round trip brings in the events the server has sent up to now, so the loop below sees
    // each change made before this call.
    XSync(display, False);
    Atom clientList = connection_->atom("_NET_CLIENT_LIST");
    Atom check = connection_->atom("_NET_SUPPORTING_WM_CHECK");
    Atom pid = connection_->atom("_NET_WM_PID");
    Atom name = connection_->atom("_NET_WM_NAME");
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == DestroyNotify) {
            // Of a client, or of the window manager's check window.
            known_.erase(event.xdestroywindow.window);
            // The event does not tell which kind of window it was, so the check is simply made
            // again when next needed.
            managed_.reset();
            continue;
        }
        if (event.type != PropertyNotify)
            continue;
        const XPropertyEvent& change = event.xproperty;
        if (change.window == connection_->root()) {
            if (change.atom == clientList)
                clientList_.reset();
            else if (change.atom == check)
                managed_.reset();
        } else if (auto it = known_.find(change.window); it != known_.end()) {
            // Only the flag is cleared; the value is read again at the next listing.
            if (change.atom == pid)
                it->second.pidRead = false;
            else if (change.atom == name || change.atom == XA_WM_NAME)
                it->second.titleRead = false;
        }
    }
}

bool Desktop::hasWindowManager()
{
    if (!managed_) {
        Atom check = connection_->atom("_NET_SUPPORTING_WM_CHECK");
        auto wm = connection_->firstLong(connection_->root(), check, XA_WINDOW);
        // Its end says the manager has gone.
        if (wm)
            XSelectInput(connection_->display(), *wm, StructureNotifyMask);
        // The root's property can outlive a manager that crashed, so the window it names must
        // exist and name itself too: if the root says 0x400001, that window's own property must
        // also say 0x400001. A failed read compares unequal.
        managed_ = wm && connection_->firstLong(*wm, check, XA_WINDOW) == wm;
    }
    return *managed_;
}

void Desktop::listTree(std::vector<WindowId>& out) const
{
    Display* display = connection_->display();
    Atom wmState = connection_->atom("WM_STATE");
    auto hasState = [&](Window w) { return connection_->firstLong(w, wmState, wmState).has_value(); };
    // A window manager that keeps no client list still marks its clients
    // with WM_STATE, below frames of its own.
    std::function<Window(Window)> findClient = [&](Window w) -> Window {
        if (hasState(w))
            return w;
        Window root, parent;
        Children children;
        if (!XQueryTree(display, w, &root, &parent, &children.list, &children.count))
            return None;
        for (unsigned i = 0; i < children.count; ++i)
            if (Window client = findClient(children.list[i]))
                return client;
        return None;
    };

    Window root, parent;
    Children children;
    if (!XQueryTree(display, connection_->root(), &root, &parent, &children.list, &children.count))
        return;
    for (unsigned i = 0; i < children.count; ++i) {
        Window w = children.list[i];
        XWindowAttributes attributes;
        // Leaves out windows that are not on show, those that bypass the window manager, such as
        // menus and tooltips, and input-only ones, which display nothing.
        if (!XGetWindowAttributes(display, w, &attributes) || attributes.map_state != IsViewable
            || attributes.override_redirect || attributes.c_class != InputOutput)
            continue;
        Window client = findClient(w);
        // Without a marked client, as when no window manager runs, the root's child is itself the
        // top-level window.
        out.push_back(client ? client : w);
    }
}

std::vector<ClientWindow> Desktop::clientWindows()
{
    std::lock_guard lock(mutex_);
    catchUp();
    std::vector<WindowId> ids;
    // The list is read only after an event has cleared it or when an earlier read failed. This
    // call also fills managed_, which is dereferenced below.
    if (hasWindowManager() && !clientList_)
        clientList_ = connection_->longs(connection_->root(), connection_->atom("_NET_CLIENT_LIST"), XA_WINDOW);
    if (*managed_ && clientList_)
        ids.assign(clientList_->begin(), clientList_->end());
    else
        listTree(ids);

    std::vector<ClientWindow> windows;
    // The cache is rebuilt from the present ids, moving over the entries that are still wanted.
    std::map<WindowId, Known> known;
    for (WindowId id : ids) {
        if (id == helper_)
            continue;
        auto it = known_.find(id);
        Known window = it != known_.end() ? std::move(it->second) : Known {};
        // Selected before anything is read, so that no later change is missed.
        if (it == known_.end())
            XSelectInput(connection_->display(), id, PropertyChangeMask | StructureNotifyMask);
        if (!window.pidRead) {
            window.pid = processOf(id);
            window.pidRead = true;
        }
        if (!window.titleRead) {
            window.title = connection_->title(id);
            window.titleRead = true;
        }
        // The title is copied here, before the entry is moved into the new cache.
        windows.push_back({ id, window.title, window.pid });
        known.emplace(id, std::move(window));
    }
    // Windows that have gone are forgotten, so that a later window given the
    // same id is read afresh.
    known_ = std::move(known);
    return windows;
}

long Desktop::processOf(WindowId window) const
{
    // The property is the program's own statement and is tried first; the server's knowledge is
    // the fallback, and 0 means that the process is unknown.
    if (auto pid = connection_->firstLong(window, connection_->atom("_NET_WM_PID"), XA_CARDINAL))
        return static_cast<long>(*pid);
    // Many programs (Xaw, Motif, older toolkits) never set _NET_WM_PID; the
    // server knows the process of every local client all the same.
    if (!hasResources_)
        return 0;
    XResClientIdSpec wanted { window, XRES_CLIENT_ID_PID_MASK };
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(connection_->display(), 1, &wanted, &count, &values) != Success)
        return 0;
    // Frees the server's answer on each way out of the loop below.
    ScopeExit destroyValues([count, values] { XResClientIdsDestroy(count, values); });
    for (long i = 0; i < count; ++i)
        if (values[i].spec.mask == XRES_CLIENT_ID_PID_MASK)
            if (long pid = XResGetClientPid(&values[i]); pid > 0)
                return pid;
    return 0;
}

bool Desktop::activate(WindowId window)
{
    std::lock_guard lock(mutex_);
    Display* display = connection_->display();
    XWindowAttributes attributes;
    // Asks for the attributes only to learn whether the window still exists.
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    if (hasWindowManager()) {
        // Source 2 says a pager asks, which focus-stealing prevention lets through.
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = connection_->atom("_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        // A current timestamp lets the window manager place the request against the user's latest
        // action.
        event.xclient.data.l[1] = static_cast<long>(connection_->serverTime(helper_));
        event.xclient.data.l[2] = 0;
        // Goes to the root with the substructure masks, which is where a window manager listens
        // for such requests.
        XSendEvent(display, connection_->root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        // With no manager to ask, the window is mapped, raised and given the focus directly.
        XMapRaised(display, window);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    }
    XSync(display, False);
    // True means that the request went out, not that the window has the focus already; a window
    // manager may act later or refuse.
    return true;
}

bool Desktop::iconify(WindowId window)
{
    std::lock_guard lock(mutex_);
    Display* display = connection_->display();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    // The screen comes from the window's own attributes, since the request is sent to the root of
    // that screen.
    bool sent = XIconifyWindow(display, window, XScreenNumberOfScreen(attributes.screen));
    XSync(display, False);
    return sent;
}

bool Desktop::isIconic(WindowId window)
{
    std::lock_guard lock(mutex_);
    Atom wmState = connection_->atom("WM_STATE");
    // The first item of WM_STATE is the state. A missing window or property gives an empty
    // optional, which compares unequal, so the answer is false.
    return connection_->firstLong(window, wmState, wmState) == static_cast<unsigned long>(IconicState);
}

std::unique_ptr<TopLevelWatch> TopLevelWatch::open()
{
    // A connection of its own, because wait() throws away the events it reads; on the shared one,
    // those would be the events that keep the desktop's cache current.
    auto connection = Connection::open(nullptr);
    if (!connection)
        return nullptr;
    return std::unique_ptr<TopLevelWatch>(new TopLevelWatch(std::move(connection)));
}

TopLevelWatch::TopLevelWatch(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection))
{
    // A window manager announces its clients in the root's properties;
    // without one the root's own children are the top-level windows.
    XSelectInput(connection_->display(), connection_->root(), PropertyChangeMask | SubstructureNotifyMask);
    // Makes sure the server has the selection before the constructor returns, so that later
    // changes are reported.
    XSync(connection_->display(), False);
}

TopLevelWatch::~TopLevelWatch() = default;

bool TopLevelWatch::wait(std::chrono::steady_clock::time_point deadline, int other)
{
    using namespace std::chrono;
    Display* display = connection_->display();
    // Events already queued end the wait at once, even past the deadline.
    while (!XPending(display)) {
        auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd readable[] = { { ConnectionNumber(display), POLLIN, 0 }, { other, POLLIN, 0 } };
        // The cast cut off a fraction of a millisecond, so one is added: 10.7 ms left becomes 10
        // and the poll waits 11, rather than waking early. An interrupted poll goes round again
        // with the time recomputed. Readiness of the other descriptor is only reported; reading it
        // is left to the caller.
        if (poll(readable, 2, static_cast<int>(left) + 1) > 0 && readable[1].revents)
            return true;
    }
    // One burst of changes is answered by one return; emptying the queue lets the next call wait
    // for something new.
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
    }
    return true;
}

} // namespace os2::x11
