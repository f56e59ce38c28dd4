// SPDX-License-Identifier: GPL-2.0-or-later
// The XDND drag source against a scripted target of the test's own (to see
// every message it sends) and against a real Qt program (the stand-in
// previewer), on a private Xvfb with openbox.
#include "support/desktop.h"
#include "support/scratch.h"
#include "support/wait.h"
#include "x11/desktop.h"
#include "x11/drag_source.h"

// GoogleTest first: Xlib's macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

using os2::x11::Desktop;
using os2::x11::DragSource;
using os2::x11::DropOutcome;
using os2::x11::DropResult;
using os2::x11::fileUri;
using support::waitUntil;

namespace {

// The encoding goes byte by byte with upper-case hex digits: ä is c3 a4 in UTF-8 and becomes
// %C3%A4. The percent sign is encoded too, as %25, or a name that holds one would decode to
// another name.
TEST(FileUri, EncodesAllButUnreservedCharactersAndSlashes)
{
    struct Case {
        const char* path;
        const char* uri;
    } cases[] = {
        { "/docs/paper.dvi", "file:///docs/paper.dvi" },
        { "/my docs/A-b_c~d.DVI", "file:///my%20docs/A-b_c~d.DVI" },
        { "/t/\xc3\xa4%#?.dvi", "file:///t/%C3%A4%25%23%3F.dvi" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileUri(c.path), c.uri) << c.path;
}

// A drop target scripted by the test: it answers (or not) on a thread of its
// own and remembers what the source sent.
class ScriptedTarget {
public:
    // accept answers each position and confirms the drop once it has the data. refuse answers
    // positions with a no. silent leaves positions unanswered. noFinish accepts and fetches the
    // data like accept, but never sends XdndFinished.
    enum class Answer { accept, refuse, silent, noFinish };

    // Filled in by the target's thread under mutex_; the test gets a copy through seen().
    struct Seen {
        long enterVersion = -1;
        std::vector<Atom> enterTypes;
        Window messageWindow = 0; // the window field of the messages
        int positions = 0;
        long action = 0;
        bool dropped = false;
        bool left = false;
        std::string data;
    };

    // With a proxy, the top-level only names the proxy, which takes the messages.
    ScriptedTarget(const std::string& displayName, Answer answer, bool viaProxy)
        : answer_(answer)
        , display_(XOpenDisplay(displayName.c_str()))
        , stop_(eventfd(0, EFD_CLOEXEC))
    {
        Window root = DefaultRootWindow(display_);
        topLevel_ = XCreateSimpleWindow(display_, root, 50, 50, 200, 150, 0, 0, 0);
        // Without a proxy both names stand for one window, so the code below can use listener_ for
        // receiving and topLevel_ for the target's identity in either case.
        listener_ = viaProxy ? XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0) : topLevel_;
        // XdndAware carries the protocol version as its value, and the test expects the same 5
        // back in XdndEnter. It is a long because Xlib takes format 32 data as longs.
        long version = 5;
        XChangeProperty(display_, topLevel_, atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(&version), 1);
        if (viaProxy) {
            // The proxy must carry the property as well and name itself. By the XDND protocol this
            // is how a source tells a live proxy from a stale id left on the top-level.
            for (Window w : { topLevel_, listener_ })
                XChangeProperty(display_, w, atom("XdndProxy"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&listener_), 1);
        }
        XSelectInput(display_, listener_, PropertyChangeMask);
        XMapWindow(display_, topLevel_);
        XSync(display_, False);
        // Started last, when the windows and properties are in place. From here until the join in
        // the destructor only this thread uses display_, so the connection itself needs no lock.
        thread_ = std::thread([this] { run(); });
    }
    // The write makes stop_ readable and so wakes the thread from its endless poll. The descriptor
    // and the display may be closed only after the join, as the thread uses both until it returns.
    ~ScriptedTarget()
    {
        uint64_t one = 1;
        [[maybe_unused]] auto n = write(stop_, &one, sizeof one);
        thread_.join();
        close(stop_);
        XCloseDisplay(display_);
    }

    Window window() const { return topLevel_; }
    Seen seen()
    {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    Atom atom(const char* name) { return XInternAtom(display_, name, False); }

    // Sends a message to the last source heard from. Called from handle with mutex_ held, so it
    // must not lock it again. The fields not set stay zero through the initializer.
    void reply(const char* type, long l1, long l4 = 0)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = source_;
        event.xclient.message_type = atom(type);
        event.xclient.format = 32;
        // The target names itself by its top-level even when the messages came in through the
        // proxy, as that is the window the source was told to drop on.
        event.xclient.data.l[0] = static_cast<long>(topLevel_);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[4] = l4;
        // With an empty event mask the server sends the event to the client that created the
        // window, whatever that client has selected.
        XSendEvent(display_, source_, False, NoEventMask, &event);
        XFlush(display_);
    }

    void handle(const XEvent& event)
    {
        // Held for the whole event, so seen() never returns a state half filled in.
        std::lock_guard lock(mutex_);
        if (event.type == SelectionNotify) {
            // A property of None means that the source could not deliver the data; there is
            // nothing to read.
            if (event.xselection.property == None)
                return;
            Atom type;
            int format;
            unsigned long count, remaining;
            unsigned char* data = nullptr;
            // The length counts units of four bytes, so up to 262144 bytes are read. True deletes
            // the property once it has been read to its end.
            XGetWindowProperty(display_, listener_, event.xselection.property, 0, 65536, True, AnyPropertyType, &type,
                &format, &count, &remaining, &data);
            if (data) {
                seen_.data.assign(reinterpret_cast<char*>(data), count);
                XFree(data);
            }
            // Sent only after the data has been fetched, since XdndFinished tells the source that
            // the target needs it no longer.
            if (answer_ == Answer::accept)
                reply("XdndFinished", 1, static_cast<long>(atom("XdndActionCopy")));
            return;
        }
        if (event.type != ClientMessage)
            return;
        const XClientMessageEvent& m = event.xclient;
        seen_.messageWindow = m.window;
        // Each XDND message from a source carries its window in the first field. It is kept here,
        // before the branches, because reply sends to it.
        source_ = static_cast<Window>(m.data.l[0]);
        if (m.message_type == atom("XdndEnter")) {
            // The version stands in the top byte: 0x05000000 shifted right by 24 gives 5. The cast
            // to unsigned keeps a set sign bit from being carried down.
            seen_.enterVersion = static_cast<unsigned long>(m.data.l[1]) >> 24;
            // The message has room for three types, and a slot of zero is unused. With one type
            // offered, the list gets one entry.
            for (int i = 2; i < 5; ++i)
                if (m.data.l[i])
                    seen_.enterTypes.push_back(static_cast<Atom>(m.data.l[i]));
        } else if (m.message_type == atom("XdndPosition")) {
            ++seen_.positions;
            seen_.action = m.data.l[4];
            // The status holds 1 and the copy action for a yes, 0 and no action for a no. noFinish
            // says yes here, which is what brings the source on to the drop.
            if (answer_ != Answer::silent)
                reply("XdndStatus", answer_ == Answer::refuse ? 0 : 1,
                    answer_ == Answer::refuse ? 0 : static_cast<long>(atom("XdndActionCopy")));
        } else if (m.message_type == atom("XdndDrop")) {
            seen_.dropped = true;
            // Asks for the data as of the time given in the drop message. The answer comes later
            // as a SelectionNotify event to listener_, with the data in the property DROPPED, and
            // is handled at the top of this method.
            XConvertSelection(display_, atom("XdndSelection"), atom("text/uri-list"), atom("DROPPED"), listener_,
                static_cast<Time>(m.data.l[2]));
            XFlush(display_);
        } else if (m.message_type == atom("XdndLeave")) {
            seen_.left = true;
        }
    }

    void run()
    {
        for (;;) {
            // Xlib may already have read events from the socket into its own queue, where poll
            // does not see them. The queue is therefore emptied before each sleep.
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                handle(event);
            }
            pollfd fds[2] = { { ConnectionNumber(display_), POLLIN, 0 }, { stop_, POLLIN, 0 } };
            poll(fds, 2, -1);
            if (fds[1].revents & POLLIN)
                return;
        }
    }

    Answer answer_;
    Display* display_;
    int stop_;
    Window topLevel_, listener_, source_ = 0;
    std::mutex mutex_;
    Seen seen_;
    std::thread thread_;
};

// Turns the callback into a return value. The promise is a local captured by reference, so the
// callback must come once and before this returns. The 60 seconds lie well above the 10 the
// fixture's source gives a target.
DropResult dropAndWait(DragSource& source, Window target, const std::string& uri)
{
    std::promise<DropResult> promise;
    auto future = promise.get_future();
    source.drop(target, uri, [&](const DropResult& result) { promise.set_value(result); });
    EXPECT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    return future.get();
}

class DragSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server_ = std::make_unique<support::Desktop>(support::Desktop::WindowManager::openbox);
        ASSERT_TRUE(server_->ready());
        // Targets that answer get a generous time: the machine may be busy.
        source_ = std::make_unique<DragSource>(server_->display().c_str(), std::chrono::seconds(10));
    }
    // The source goes first, as it works on the server's display.
    void TearDown() override
    {
        source_.reset();
        server_.reset();
    }

    std::unique_ptr<support::Desktop> server_;
    std::unique_ptr<DragSource> source_;
};

TEST_F(DragSourceTest, RunsTheWholeConversationWithAnAcceptingTarget)
{
    for (bool viaProxy : { false, true }) {
        ScriptedTarget target(server_->display(), ScriptedTarget::Answer::accept, viaProxy);
        DropResult result = dropAndWait(*source_, target.window(), "file:///docs/my%20paper.dvi");
        EXPECT_EQ(result.outcome, DropOutcome::finished) << "proxy " << viaProxy;
        EXPECT_TRUE(result.success);

        auto seen = target.seen();
        EXPECT_EQ(seen.enterVersion, 5);
        // Atoms belong to the server and not to a connection, so the ids looked up here can be
        // compared with those the target's thread saw on its own.
        Display* d = XOpenDisplay(server_->display().c_str());
        EXPECT_EQ(seen.enterTypes, std::vector<Atom> { XInternAtom(d, "text/uri-list", False) });
        EXPECT_EQ(static_cast<Atom>(seen.action), XInternAtom(d, "XdndActionCopy", False));
        XCloseDisplay(d);
        EXPECT_EQ(seen.messageWindow, target.window()) << "a proxy gets the target's id in the messages";
        EXPECT_EQ(seen.positions, 1);
        EXPECT_TRUE(seen.dropped);
        EXPECT_FALSE(seen.left);
        // In text/uri-list each URI ends with CR and LF, so the source has to add them to the URI
        // it was given.
        EXPECT_EQ(seen.data, "file:///docs/my%20paper.dvi\r\n");
    }
}

TEST_F(DragSourceTest, LeavesATargetThatRefuses)
{
    ScriptedTarget target(server_->display(), ScriptedTarget::Answer::refuse, false);
    DropResult result = dropAndWait(*source_, target.window(), "file:///a.dvi");
    EXPECT_EQ(result.outcome, DropOutcome::refused);
    // The result may reach the test before the target's thread has handled the leave message, so
    // this is polled. Once the leave has been seen, the check that no drop came follows.
    EXPECT_TRUE(waitUntil([&] { return target.seen().left; }));
    EXPECT_FALSE(target.seen().dropped);
}

TEST_F(DragSourceTest, GivesUpOnATargetThatDoesNotAnswer)
{
    // The two silences fall at different stages. Without a status the source must not send the
    // drop at all; without XdndFinished the drop has been sent and only its confirmation is
    // missing. Both end as timedOut.
    struct Case {
        ScriptedTarget::Answer answer;
        bool dropped;
    } cases[] = { { ScriptedTarget::Answer::silent, false }, { ScriptedTarget::Answer::noFinish, true } };
    // A source of its own with a short limit: with the fixture's 10 seconds each case would take
    // far longer.
    DragSource impatient(server_->display().c_str(), std::chrono::milliseconds(1500));
    for (const auto& c : cases) {
        ScriptedTarget target(server_->display(), c.answer, false);
        DropResult result = dropAndWait(impatient, target.window(), "file:///a.dvi");
        EXPECT_EQ(result.outcome, DropOutcome::timedOut);
        EXPECT_EQ(target.seen().dropped, c.dropped);
    }
}

TEST_F(DragSourceTest, DoesNotDropOnAWindowWithoutXdnd)
{
    Display* d = XOpenDisplay(server_->display().c_str());
    Window plain = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 100, 100, 0, 0, 0);
    XMapWindow(d, plain);
    XSync(d, False);
    EXPECT_EQ(dropAndWait(*source_, plain, "file:///a.dvi").outcome, DropOutcome::notAware);
    XDestroyWindow(d, plain);
    XSync(d, False);
    // The id now names no window, so the source's requests about it fail at the server. The
    // outcome must be the same as for a window without XDND.
    EXPECT_EQ(dropAndWait(*source_, plain, "file:///a.dvi").outcome, DropOutcome::notAware) << "a window that is gone";
    XCloseDisplay(d);
}

// The target never answers, so the drops cannot finish by themselves. Destroying the source must
// call every callback before it returns, as the count is read straight after. TearDown then resets
// an empty pointer, which does nothing.
TEST_F(DragSourceTest, AnswersEveryQueuedDropWhenStopped)
{
    ScriptedTarget target(server_->display(), ScriptedTarget::Answer::silent, false);
    std::atomic<int> answered = 0;
    for (int i = 0; i < 3; ++i)
        source_->drop(target.window(), "file:///a.dvi", [&](const DropResult&) { ++answered; });
    source_.reset();
    EXPECT_EQ(answered, 3);
}

// The stand-in previewer, a real Qt program, takes the drop.
class QtTargetTest : public DragSourceTest {
protected:
    // Starts the program and finds its window by process id in the desktop's listing. Returns 0
    // when no window shows up within 30 seconds, so callers must check.
    Window startPreviewer(const std::vector<std::string>& env)
    {
        pid_t pid = server_->spawn({ DVIPM_PATH, "first.dvi" }, env);
        auto desktop = Desktop::connect(server_->display().c_str());
        Window found = 0;
        waitUntil(
            [&] {
                for (const auto& w : desktop->clientWindows())
                    if (w.pid == pid)
                        found = w.id;
                return found != 0;
            },
            std::chrono::seconds(30));
        return found;
    }

    std::string recordFile() { return dir_ + "/record"; }

    // In a directory of the test's own: the same test may run in other
    // programs at the same time.
    support::ScratchDir scratch_ { "dvipm" };
    const std::string dir_ = scratch_.path().string();

    // A file that does not exist yet gives an empty list, so a test can poll it before the program
    // has written anything.
    static std::vector<std::string> lines(const std::string& path)
    {
        std::vector<std::string> out;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
};

TEST_F(QtTargetTest, ReceivesTheDroppedFile)
{
    std::string record = recordFile();
    Window window = startPreviewer({ "DVIPM_RECORD=" + record });
    ASSERT_NE(window, 0u);

    std::string uri = fileUri("/tmp/my docs/r\xc3\xa9sum\xc3\xa9.dvi");
    DropResult result = dropAndWait(*source_, window, uri);
    EXPECT_EQ(result.outcome, DropOutcome::finished);
    EXPECT_TRUE(result.success);
    // The drop may be confirmed before its line is in the record, so the test waits for the second
    // line and then compares both.
    EXPECT_TRUE(waitUntil([&] { return lines(record).size() == 2; }));
    EXPECT_EQ(lines(record), (std::vector<std::string> { "start first.dvi", "drop " + uri }));
}

TEST_F(QtTargetTest, IsRefusedWhereTheProgramTakesNoDrops)
{
    std::string record = recordFile();
    Window window = startPreviewer({ "DVIPM_RECORD=" + record, "DVIPM_REFUSE=1" });
    ASSERT_NE(window, 0u);
    EXPECT_EQ(dropAndWait(*source_, window, "file:///tmp/a.dvi").outcome, DropOutcome::refused);
    // Only the start line may be there: a refused drop must leave no trace in the program's
    // record.
    EXPECT_EQ(lines(record), std::vector<std::string> { "start first.dvi" });
}

} // namespace
