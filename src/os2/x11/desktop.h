// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop's top-level windows of other programs: listing them with their
// titles and process ids, activating, iconifying and restoring them.
//
// Every call may come from any thread: the desktop has a connection of its
// own and serialises its use.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace os2::x11 {

class Connection;

using WindowId = unsigned long;

struct ClientWindow {
    WindowId id;
    std::string title; // UTF-8
    // The client's process: _NET_WM_PID where the program sets it, else the
    // X server's own record (X-Resource), which every local client has; 0
    // when neither is known.
    long pid;
};

class Desktop {
public:
    // The process's desktop, connected on first use to $DISPLAY; nullptr
    // when there is no display.
    static Desktop* shared();

    // A desktop of its own on the named display, for programs that watch
    // several; nullptr when the display cannot be opened.
    static std::unique_ptr<Desktop> connect(const char* displayName);
    ~Desktop();

    // Top-level client windows, in the window manager's order (the order in
    // which they were mapped); without a window manager, the root's mapped
    // children bottom to top.
    std::vector<ClientWindow> clientWindows();

    // Raises the window and gives it the focus, restoring it if iconified.
    bool activate(WindowId window);
    // Needs a window manager; without one nothing happens.
    bool iconify(WindowId window);
    bool restore(WindowId window) { return activate(window); }

    // ICCCM's IconicState: the window manager shows the window as an icon.
    bool isIconic(WindowId window);

private:
    // What the desktop knows of a window, kept in step by the window's
    // PropertyNotify events so that a listing needs no request per window.
    struct Known {
        long pid = 0;
        std::string title;
        bool pidRead = false;
        bool titleRead = false;
    };

    explicit Desktop(std::unique_ptr<Connection> connection);
    // Takes in every event the server sent before now: what they say has
    // changed is read again when it is next needed.
    void catchUp();
    bool hasWindowManager();
    void listTree(std::vector<WindowId>& out) const;
    long processOf(WindowId window) const;

    std::mutex mutex_;
    std::unique_ptr<Connection> connection_;
    unsigned long helper_; // an unmapped window of ours, for server times
    bool hasResources_ = false; // the server has the X-Resource extension
    std::map<WindowId, Known> known_; // the windows of the last listing
    std::optional<std::vector<unsigned long>> clientList_; // the root's _NET_CLIENT_LIST, while unchanged
    std::optional<bool> managed_; // whether a window manager runs, while its check window stands
};

// Waits for a change among the desktop's top-level windows (a window mapped,
// the client list changed), on a connection of its own, so that no other
// user of the desktop takes the events it waits for. One thread at a time.
class TopLevelWatch {
public:
    // nullptr when there is no display. Changes from now on are seen.
    static std::unique_ptr<TopLevelWatch> open();
    ~TopLevelWatch();

    // Until the server tells of a change or `other` becomes readable; false
    // when the deadline came first.
    bool wait(std::chrono::steady_clock::time_point deadline, int other);

private:
    explicit TopLevelWatch(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connection_;
};

} // namespace os2::x11
