// SPDX-License-Identifier: GPL-2.0-or-later
#include "x11/drag_source.h"

#include "base/processwide.h"
#include "x11/connection.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace os2::x11 {
namespace {

// Offers a file URI to another program's window by XDND, one drop at a time. drop() queues a
// request and a single worker thread takes it up: perform() reads the target's properties, claims
// the selection and drives an Exchange, which sends the messages and hands over the data while it
// waits for replies. The mutex guards the queue and the stopping flag; the connection belongs to
// the worker from the thread's start until the destructor has joined it.
constexpr long kVersion = 5;
constexpr auto kSharedTimeout = std::chrono::seconds(5);

} // namespace

const char* outcomeName(DropOutcome outcome)
{
    // No default, so that a compiler can warn of an outcome added without a name; the return after
    // the switch serves only a value that is no enumerator.
    switch (outcome) {
    case DropOutcome::finished:
        return "finished";
    case DropOutcome::refused:
        return "refused";
    case DropOutcome::notAware:
        return "not aware";
    case DropOutcome::timedOut:
        return "timed out";
    case DropOutcome::noDisplay:
        return "no display";
    }
    return "";
}

std::string fileUri(std::string_view path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~' || c == '/') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 0xF];
        }
    }
    return uri;
}

// One drop's conversation with its target, on the drag source's thread.
class Exchange {
public:
    Exchange(const Connection& connection, Window source, Window target, Window sendTo, const std::string& uri,
        int wakeFd, std::chrono::milliseconds timeout)
        : c_(connection)
        , d_(connection.display())
        , source_(source)
        , target_(target)
        , sendTo_(sendTo)
        , data_(uri + "\r\n")
        , wakeFd_(wakeFd)
        , timeout_(timeout)
        , selection_(c_.atom("XdndSelection"))
        , uriList_(c_.atom("text/uri-list"))
        , targets_(c_.atom("TARGETS"))
    {
    }

    void send(const char* type, long l1 = 0, long l2 = 0, long l3 = 0, long l4 = 0)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        // The message names the target even when it is delivered to a proxy, which learns from
        // this field whom it is for.
        event.xclient.window = target_;
        event.xclient.message_type = c_.atom(type);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(source_);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(d_, sendTo_, False, NoEventMask, &event);
        XFlush(d_);
    }

    // Waits for the target's message of that type, serving the selection
    // meanwhile; empty after the time-out, or when the source is stopping.
    std::optional<XClientMessageEvent> await(const char* type)
    {
        Atom wanted = c_.atom(type);
        // Set once, so that serving requests does not extend it. Each await has its own: with a
        // timeout of 5 s a drop may wait about 10 s, for the status and then for the finish.
        auto deadline = std::chrono::steady_clock::now() + timeout_;
        for (;;) {
            // Xlib's queue is emptied before poll, because events it has already read no longer
            // make the socket readable. Events that are neither a request nor the wanted message
            // from this target are dropped.
            while (XPending(d_)) {
                XEvent event;
                XNextEvent(d_, &event);
                if (event.type == SelectionRequest)
                    answer(event.xselectionrequest);
                else if (event.type == ClientMessage && event.xclient.message_type == wanted
                    && static_cast<Window>(event.xclient.data.l[0]) == target_)
                    return event.xclient;
            }
            auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd fds[2] = { { ConnectionNumber(d_), POLLIN, 0 }, { wakeFd_, POLLIN, 0 } };
            // The cast above rounds down, so one is added: 7.6 ms left gives 7 and polls for 8,
            // rather than waking just short of the deadline.
            poll(fds, 2, static_cast<int>(left.count()) + 1);
            // The eventfd is never read, so it stays readable and ends any later await as well.
            if (fds[1].revents & POLLIN)
                return std::nullopt;
        }
    }

private:
    // Qt asks from a helper window of its own, not the target: the reply
    // goes to whatever window and property the request names.
    void answer(const XSelectionRequestEvent& request)
    {
        XEvent reply {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        // Requestors of the older convention give no property; the target atom then serves as its
        // name.
        reply.xselection.property = request.property != None ? request.property : request.target;
        // A refusal is still a reply, with None as the property, so that the requestor is not left
        // waiting. Where there is data, it is stored before the notification that tells the
        // requestor to read it.
        if (request.selection != selection_) {
            reply.xselection.property = None;
        } else if (request.target == uriList_) {
            XChangeProperty(d_, request.requestor, reply.xselection.property, uriList_, 8, PropModeReplace,
                reinterpret_cast<const unsigned char*>(data_.data()), static_cast<int>(data_.size()));
        } else if (request.target == targets_) {
            // Xlib takes format 32 as an array of longs, which Atom matches, even where a long has
            // 64 bits.
            Atom atoms[] = { targets_, uriList_ };
            XChangeProperty(d_, request.requestor, reply.xselection.property, XA_ATOM, 32, PropModeReplace,
                reinterpret_cast<unsigned char*>(atoms), 2);
        } else {
            reply.xselection.property = None;
        }
        XSendEvent(d_, request.requestor, False, NoEventMask, &reply);
        XFlush(d_);
    }

    const Connection& c_;
    Display* d_;
    Window source_, target_, sendTo_;
    std::string data_;
    int wakeFd_;
    std::chrono::milliseconds timeout_;
    Atom selection_, uriList_, targets_;
};

namespace {

// Supplies the constructor without arguments that processWide needs.
struct SharedDragSource : DragSource {
    SharedDragSource()
        : DragSource(nullptr, kSharedTimeout)
    {
    }
};

} // namespace

DragSource& DragSource::shared()
{
    return processWide<SharedDragSource>();
}

DragSource::DragSource(const char* displayName, std::chrono::milliseconds timeout)
    : connection_(Connection::open(displayName))
    , timeout_(timeout)
    , wakeFd_(eventfd(0, EFD_CLOEXEC))
{
    if (connection_) {
        XSetWindowAttributes attributes {};
        attributes.event_mask = PropertyChangeMask;
        window_ = XCreateWindow(connection_->display(), connection_->root(), -1, -1, 1, 1, 0, CopyFromParent,
            InputOutput, CopyFromParent, CWEventMask, &attributes);
        XFlush(connection_->display());
    }
    // Started last, when the window exists. It runs without a connection too, so that each drop is
    // still answered, with noDisplay.
    thread_ = std::thread([this] { run(); });
}

// The flag is set before either wake-up: the eventfd ends a wait for a target, the condition
// variable a wait for work. The join comes before the window goes, as the worker still uses it.
// Must not run inside a done callback, where the thread would join itself.
DragSource::~DragSource()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    uint64_t one = 1;
    [[maybe_unused]] auto written = write(wakeFd_.get(), &one, sizeof one);
    wake_.notify_all();
    thread_.join();
    if (connection_)
        XDestroyWindow(connection_->display(), window_);
}

void DragSource::drop(WindowId target, std::string uri, Done done)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({ target, std::move(uri), std::move(done) });
    }
    wake_.notify_one();
}

void DragSource::run()
{
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // An empty queue here means stopping; until then the remaining requests are worked
            // off.
            if (queue_.empty())
                return;
            request = std::move(queue_.front());
            queue_.pop_front();
        }
        // A drop queued while stopping still gets its answer, so that its
        // caller can free what it holds for it.
        DropResult result = stopping() ? DropResult { DropOutcome::timedOut, false } : perform(request);
        // Called without the lock, so done may itself queue another drop.
        request.done(result);
    }
}

bool DragSource::stopping()
{
    std::lock_guard lock(mutex_);
    return stopping_;
}

DropResult DragSource::perform(const Request& request)
{
    if (!connection_)
        return { DropOutcome::noDisplay, false };
    const Connection& c = *connection_;
    Display* d = c.display();
    Window target = request.target;

    auto aware = c.firstLong(target, c.atom("XdndAware"), XA_ATOM);
    if (!aware || *aware < 3)
        return { DropOutcome::notAware, false };
    // The lower version is spoken: a target at 4 gets 4, one at 6 gets 5.
    long version = std::min(static_cast<long>(*aware), kVersion);

    // A proxy counts only when it names itself as its own proxy; otherwise
    // it is a stale property of a program that has gone.
    Window sendTo = target;
    Atom proxyAtom = c.atom("XdndProxy");
    if (auto proxy = c.firstLong(target, proxyAtom, XA_WINDOW);
        proxy && c.firstLong(*proxy, proxyAtom, XA_WINDOW) == proxy)
        sendTo = *proxy;

    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, target, &attributes))
        return { DropOutcome::notAware, false };
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, target, c.root(), attributes.width / 2, attributes.height / 2, &x, &y, &child);
    // The drop point is the target's centre on the root: a 400 by 300 window at (100, 50) gives
    // (300, 200). Both halves share one long below, so a negative y would overwrite x with its
    // sign bits.
    x = std::clamp(x, 0, 0x7FFF);
    y = std::clamp(y, 0, 0x7FFF);

    Time time = c.serverTime(window_);
    Atom selection = c.atom("XdndSelection");
    // Owned before XdndEnter, since the target may ask for the data as soon as it hears of the
    // drag.
    XSetSelectionOwner(d, selection, window_, time);

    Exchange exchange(c, window_, target, sendTo, request.uri, wakeFd_.get(), timeout_);
    // The version goes in the top byte; the clear lowest bit says that the types, here one, are
    // all in the message.
    exchange.send("XdndEnter", version << 24, static_cast<long>(c.atom("text/uri-list")));
    exchange.send(
        "XdndPosition", 0, (x << 16) | y, static_cast<long>(time), static_cast<long>(c.atom("XdndActionCopy")));

    DropResult result { DropOutcome::timedOut, false };
    auto status = exchange.await("XdndStatus");
    if (!status) {
        exchange.send("XdndLeave");
    } else if (!(status->data.l[1] & 1)) {
        exchange.send("XdndLeave");
        result = { DropOutcome::refused, false };
    } else {
        // From here no XdndLeave follows: without XdndFinished the result stays timedOut, though
        // the target may have taken the data.
        exchange.send("XdndDrop", 0, static_cast<long>(time));
        if (auto finished = exchange.await("XdndFinished")) {
            // Before version 5 Finished carried no verdict.
            bool success = version < 5 || (finished->data.l[1] & 1);
            result = { DropOutcome::finished, success };
        }
    }
    // Given up only now, as the target may fetch the data until it has finished. With the time of
    // the claim, the server ignores this if another program has taken the selection since at a
    // later time.
    XSetSelectionOwner(d, selection, None, time);
    XFlush(d);
    return result;
}

} // namespace os2::x11
