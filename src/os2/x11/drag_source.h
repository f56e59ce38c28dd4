// SPDX-License-Identifier: GPL-2.0-or-later
// The source side of an XDND drop of one file onto another program's window,
// as a file manager would make it: XdndAware, XdndProxy, Enter with
// text/uri-list, Position, Status, Drop, the selection answered with the
// file's URI, Finished.
//
// Drops run one after the other on a thread of the drag source's own with a
// connection of its own, so that no caller ever waits for another program.
#pragma once

#include "x11/desktop.h"

#include "base/uniquefd.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace os2::x11 {

class Connection;

enum class DropOutcome {
    finished, // the target said XdndFinished
    refused, // its XdndStatus did not accept the drop
    notAware, // the window takes no XDND drops (no XdndAware, or a version below 3)
    timedOut, // no answer in time
    noDisplay, // there is no X server to drop on
};

struct DropResult {
    DropOutcome outcome;
    bool success; // XdndFinished said the target took the data
};

const char* outcomeName(DropOutcome outcome);

class DragSource {
public:
    using Done = std::function<void(const DropResult&)>;

    // The process's drag source on $DISPLAY, started on first use.
    static DragSource& shared();

    // A drag source of its own on the named display, for tests.
    DragSource(const char* displayName, std::chrono::milliseconds timeout);
    ~DragSource();

    DragSource(const DragSource&) = delete;
    DragSource& operator=(const DragSource&) = delete;

    // Queues a drop of the URI (file:///...) on the window; done is called on
    // the drag source's thread when the drop has ended one way or another.
    void drop(WindowId target, std::string uri, Done done);

private:
    struct Request {
        WindowId target;
        std::string uri;
        Done done;
    };

    void run();
    bool stopping();
    DropResult perform(const Request& request);

    std::unique_ptr<Connection> connection_;
    unsigned long window_ = 0; // the unmapped source window
    std::chrono::milliseconds timeout_;
    UniqueFd wakeFd_; // an eventfd that ends a wait when the source stops

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

// file:// and the path with everything but unreserved characters and '/'
// percent-encoded, as text/uri-list wants it.
std::string fileUri(std::string_view path);

} // namespace os2::x11
