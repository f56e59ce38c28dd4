// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop's listing of other programs' windows, and activating,
// iconifying and restoring them, on a private Xvfb with and without openbox.
#include "support/desktop.h"
#include "support/wait.h"
#include "x11/desktop.h"

// GoogleTest first: Xlib's macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace support {
// GoogleTest finds this by argument-dependent lookup, so it must stand in the namespace of
// support::Desktop. A failing parameterized test then names its window manager in words.
void PrintTo(support::Desktop::WindowManager wm, std::ostream* out)
{
    *out << (wm == support::Desktop::WindowManager::none ? "bare Xvfb" : "openbox");
}
} // namespace support

using os2::x11::ClientWindow;
using os2::x11::Desktop;
using support::waitUntil;

namespace {

// A top-level window of a pretend program, on a connection of the test's own.
class TestWindow {
public:
    // A null title leaves its property unset, so a test can give a window either kind of title,
    // both or none.
    struct Options {
        const char* utf8Title = nullptr; // _NET_WM_NAME
        const char* latin1Title = nullptr; // WM_NAME
        long pid = 0; // no _NET_WM_PID when 0
        bool overrideRedirect = false;
        bool map = true;
    };

    TestWindow(Display* display, const Options& options)
        : display_(display)
    {
        XSetWindowAttributes attributes {};
        // Window managers leave override-redirect windows alone, as menus and tooltips need.
        // CWOverrideRedirect in the value mask makes the server take this one attribute; the rest
        // of the structure is ignored.
        attributes.override_redirect = options.overrideRedirect;
        window_ = XCreateWindow(display, DefaultRootWindow(display), 10, 10, 200, 100, 0, CopyFromParent, InputOutput,
            CopyFromParent, CWOverrideRedirect, &attributes);
        if (options.utf8Title)
            XChangeProperty(display, window_, XInternAtom(display, "_NET_WM_NAME", False),
                XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                reinterpret_cast<const unsigned char*>(options.utf8Title),
                static_cast<int>(std::strlen(options.utf8Title)));
        if (options.latin1Title)
            XChangeProperty(display, window_, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                reinterpret_cast<const unsigned char*>(options.latin1Title),
                static_cast<int>(std::strlen(options.latin1Title)));
        if (options.pid) {
            // Xlib reads format 32 data as an array of long, even where long has 64 bits, so the
            // value passed must be a long and not a pid_t. The copy gives a non-const address for
            // the cast.
            long pid = options.pid;
            XChangeProperty(display, window_, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
        }
        if (options.map)
            XMapWindow(display, window_);
        // Waits until the server has handled the requests. Without it they could still lie in this
        // connection's buffer while the desktop under test asks over its own connection.
        XSync(display, False);
    }
    // The display must still be open here. In the fixture's tests it is, as the windows are locals
    // of the test body and TearDown closes the display afterwards.
    ~TestWindow()
    {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
    }

    Window id() const { return window_; }

private:
    Display* display_;
    Window window_;
};

// The result points into the vector passed in, so the caller must keep that vector while it uses
// the pointer; null when the id is not there.
const ClientWindow* find(const std::vector<ClientWindow>& windows, Window id)
{
    auto it = std::find_if(windows.begin(), windows.end(), [&](const ClientWindow& w) { return w.id == id; });
    return it == windows.end() ? nullptr : &*it;
}

bool listed(Desktop& desktop, Window id)
{
    // The pointer is compared within the same expression and not kept, so it need not outlive the
    // listing.
    return find(desktop.clientWindows(), id) != nullptr;
}

class DesktopTest : public ::testing::TestWithParam<support::Desktop::WindowManager> {
protected:
    // The server must be ready before either connection is opened. The desktop under test and the
    // test's own windows use separate connections, so the windows are those of another client to
    // it.
    void SetUp() override
    {
        server_ = std::make_unique<support::Desktop>(GetParam());
        ASSERT_TRUE(server_->ready());
        desktop_ = Desktop::connect(server_->display().c_str());
        ASSERT_TRUE(desktop_);
        display_ = XOpenDisplay(server_->display().c_str());
        ASSERT_TRUE(display_);
    }
    // GoogleTest calls this after a failed SetUp too, when display_ may still be null. Both
    // connections are closed before the server they talk to goes away.
    void TearDown() override
    {
        if (display_)
            XCloseDisplay(display_);
        desktop_.reset();
        server_.reset();
    }

    bool withWindowManager() const { return GetParam() == support::Desktop::WindowManager::openbox; }

    std::unique_ptr<support::Desktop> server_;
    std::unique_ptr<Desktop> desktop_;
    Display* display_ = nullptr;
};

TEST_P(DesktopTest, ListsMappedClientWindowsWithTitlesAndPids)
{
    // Both titles are set, and the expected one is _NET_WM_NAME: WM_NAME counts only where the
    // UTF-8 title is missing, as in the second window.
    TestWindow first(display_, { .utf8Title = "Vorschau \xc3\xa4", .latin1Title = "ignored", .pid = 4242 });
    // The byte e9 is é in Latin-1. The listing must give it in UTF-8, where it takes the two bytes
    // c3 a9.
    TestWindow second(display_, { .latin1Title = "caf\xe9", .pid = 77 });
    TestWindow noPid(display_, { .utf8Title = "no pid" });
    TestWindow hidden(display_, { .utf8Title = "hidden", .pid = 5, .map = false });
    TestWindow popup(display_, { .utf8Title = "popup", .pid = 6, .overrideRedirect = true });
    // Of the three windows that should be listed, this one is mapped last. The listing checked
    // below is taken afresh after the wait.
    ASSERT_TRUE(waitUntil([&] { return listed(*desktop_, noPid.id()); }));

    auto windows = desktop_->clientWindows();
    const ClientWindow* a = find(windows, first.id());
    const ClientWindow* b = find(windows, second.id());
    const ClientWindow* c = find(windows, noPid.id());
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->title, "Vorschau \xc3\xa4");
    EXPECT_EQ(a->pid, 4242);
    EXPECT_EQ(b->title, "caf\xc3\xa9");
    EXPECT_EQ(b->pid, 77);
    EXPECT_EQ(c->title, "no pid");
    EXPECT_EQ(c->pid, getpid()) << "without _NET_WM_PID the server's record of its client gives the process";
    // The pointers lead into one vector, so comparing them compares the positions in the listing.
    EXPECT_LT(a, b) << "windows keep the order in which they were mapped";
    EXPECT_LT(b, c);
    EXPECT_FALSE(find(windows, hidden.id()));
    EXPECT_FALSE(find(windows, popup.id()));
}

// What a listing keeps of a window is read again when the window changes it.
TEST_P(DesktopTest, SeesATitleAndAProcessChangedAfterTheyWereListed)
{
    TestWindow window(display_, { .utf8Title = "first", .pid = 11 });
    ASSERT_TRUE(waitUntil([&] { return listed(*desktop_, window.id()); }));
    // Two rounds, because the second change comes after a listing has already reread the window
    // once: seeing just the first change is not enough. The L suffixes make pid a long, as the
    // format 32 property below needs.
    for (auto [title, pid] : { std::pair { "second", 12L }, std::pair { "third", 13L } }) {
        XChangeProperty(display_, window.id(), XInternAtom(display_, "_NET_WM_NAME", False),
            XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(title), static_cast<int>(std::strlen(title)));
        XChangeProperty(display_, window.id(), XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32,
            PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
        XSync(display_, False);
        // The change is in before the next listing: no wait.
        auto windows = desktop_->clientWindows();
        const ClientWindow* found = find(windows, window.id());
        ASSERT_TRUE(found);
        EXPECT_EQ(found->title, title);
        EXPECT_EQ(found->pid, pid);
    }
}

TEST_P(DesktopTest, ForgetsWindowsThatWereDestroyed)
{
    Window id;
    {
        // The window lives only in this inner block. Its destructor destroys it and syncs, while
        // the id is kept outside to ask for it afterwards.
        TestWindow gone(display_, { .utf8Title = "gone", .pid = 9 });
        id = gone.id();
        ASSERT_TRUE(waitUntil([&] { return listed(*desktop_, id); }));
    }
    EXPECT_TRUE(waitUntil([&] { return !listed(*desktop_, id); }));
    // Acting on the id of a destroyed window must report failure, not success.
    EXPECT_FALSE(desktop_->activate(id));
    EXPECT_FALSE(desktop_->iconify(id));
}

TEST_P(DesktopTest, ActivateGivesTheWindowTheFocus)
{
    // The window to be activated is mapped first, so focus that merely goes to the newest window
    // would not pass.
    TestWindow back(display_, { .utf8Title = "back", .pid = 1 });
    TestWindow front(display_, { .utf8Title = "front", .pid = 2 });
    ASSERT_TRUE(waitUntil([&] { return listed(*desktop_, front.id()) && listed(*desktop_, back.id()); }));

    ASSERT_TRUE(desktop_->activate(back.id()));
    EXPECT_TRUE(waitUntil([&] {
        // The focus is asked of the server over the test's own connection, so the check does not
        // rest on what the desktop under test reports. It is polled because the change may come
        // after activate has returned.
        Window focus;
        int revert;
        XGetInputFocus(display_, &focus, &revert);
        return focus == back.id();
    }));
}

TEST_P(DesktopTest, ListsFromSeveralThreadsAtOnce)
{
    TestWindow window(display_, { .utf8Title = "shared", .pid = 3 });
    ASSERT_TRUE(waitUntil([&] { return listed(*desktop_, window.id()); }));
    // Each thread counts in its own element, so the counters need no lock; they are read after the
    // joins. A listing that has the window adds 1, so one miss in 20 leaves 19 and fails.
    int found[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i)
                found[t] += listed(*desktop_, window.id());
        });
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(found[t], 20);
}

// Every DesktopTest runs once on each setup. The last argument makes the end of the test name,
// such as ListsFromSeveralThreadsAtOnce/bare, and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(WindowManagers, DesktopTest,
    ::testing::Values(support::Desktop::WindowManager::none, support::Desktop::WindowManager::openbox),
    [](const auto& info) { return info.param == support::Desktop::WindowManager::none ? "bare" : "openbox"; });

TEST(DesktopOpenbox, IconifiesAndRestores)
{
    auto server = std::make_unique<support::Desktop>(support::Desktop::WindowManager::openbox);
    ASSERT_TRUE(server->ready());
    auto desktop = Desktop::connect(server->display().c_str());
    Display* display = XOpenDisplay(server->display().c_str());
    ASSERT_TRUE(desktop && display);
    {
        // The block ends the window before XCloseDisplay below, since its destructor still uses
        // the connection.
        TestWindow window(display, { .utf8Title = "previewer", .pid = 10 });
        ASSERT_TRUE(waitUntil([&] { return listed(*desktop, window.id()); }));
        // Starts from a window known not to be iconic, so that the state seen after iconify is a
        // change.
        ASSERT_TRUE(waitUntil([&] { return !desktop->isIconic(window.id()); }));

        ASSERT_TRUE(desktop->iconify(window.id()));
        EXPECT_TRUE(waitUntil([&] { return desktop->isIconic(window.id()); }));
        EXPECT_TRUE(listed(*desktop, window.id())) << "an iconified window stays in the list";

        ASSERT_TRUE(desktop->restore(window.id()));
        EXPECT_TRUE(waitUntil([&] { return !desktop->isIconic(window.id()); }));
        XWindowAttributes attributes;
        // Being no longer iconic is not enough: the server must also show the window. IsViewable
        // means that it and all its ancestors are mapped. The attributes are read only when the
        // call succeeded, as they are unset otherwise.
        EXPECT_TRUE(waitUntil([&] {
            return XGetWindowAttributes(display, window.id(), &attributes) && attributes.map_state == IsViewable;
        }));
    }
    XCloseDisplay(display);
}

TEST(DesktopShared, IsAbsentWithoutADisplay)
{
    // The shared desktop reads $DISPLAY once; this process's tests never set it.
    if (std::getenv("DISPLAY"))
        GTEST_SKIP() << "DISPLAY is set";
    EXPECT_EQ(Desktop::shared(), nullptr);
}

} // namespace
