// SPDX-License-Identifier: GPL-2.0-or-later
// The switch list and other programs' windows as PM handles: the shell's own
// task-list frames, a pretend program's window, and the stand-in previewer
// started as a session, minimized, restored and given a file by DM_DROP.
// One private Xvfb with openbox serves the whole program: the platform
// connects to the display once.
#include "dos/drivepath.h"
#include "pm/create.h"
#include "pm/queue.h"
#include "support/desktop.h"
#include "support/pm.h"
#include "support/scratch.h"
#include "support/sequence.h"
#include "support/trace.h"
#include "support/wait.h"
#include "trace/trace.h"
#include "x11/desktop.h"

// GoogleTest first: Xlib's macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <os2/os2.h>

#include <QCoreApplication>
#include <QTimer>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// Checks the switch list, sessions and drag calls from two sides: through PM handles, and through
// direct X connections to the same server. The environment starts the server before PM comes up
// and fills the globals that the helpers read. The helpers take a snapshot of the list, pick an
// entry by a predicate and poll until the display has caught up. Replies to a drop arrive as
// messages at a RECORDER window, whose procedure appends them to a shared vector that the drop
// tests wait on. The fixtures end their session in TearDown.
const RESOURCEMODULE ExeResources = {};

using support::waitUntil;

namespace {

HAB hab;
std::unique_ptr<support::Desktop> server;

// What the drop's source window got.
std::vector<support::Message> seen;

MRESULT EXPENTRY RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Recorded before the default processing, and the message still takes its normal course
    // afterwards.
    seen.push_back({ hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2) });
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

bool conversationEnded()
{
    // The position does not matter here, so other messages may come first; the tests compare the
    // sequence itself afterwards.
    return std::any_of(seen.begin(), seen.end(), [](const auto& m) { return m.msg == DM_ENDCONVERSATION; });
}

class Environment : public support::PmEnvironment {
public:
    Environment()
        : support::PmEnvironment("drop")
    {
    }

private:
    void beforePm() override
    {
        // DISPLAY must name the new server before PM starts, because the platform makes its one
        // connection then.
        server = std::make_unique<support::Desktop>(support::Desktop::WindowManager::openbox);
        ASSERT_TRUE(server->ready());
        setenv("DISPLAY", server->display().c_str(), 1);
    }
    void prepare() override
    {
        hab = anchor();
        // The programs this test starts show real windows; the test's own stay offscreen.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // PreviewerSession::SetUp creates its window from this class, so it has to be registered
        // before the first test runs.
        ASSERT_TRUE(WinRegisterClass(hab, "RECORDER", RecordingProc, 0, 0));
    }
    // The server ends with the program, after the platform's own connections
    // to it have been closed.
};

// GoogleTest takes ownership and deletes the environment, so this pointer is only borrowed. It is
// kept because traced() needs the environment's trace.
auto* const environment = static_cast<Environment*>(::testing::AddGlobalTestEnvironment(new Environment));

bool runUntil(const std::function<bool()>& done, int seconds = 15)
{
    // The drop tests wait here for messages to reach their own window; states of the display and
    // of sessions are polled with waitUntil instead.
    return support::runUntil(done, std::chrono::seconds(seconds));
}

// Stops a session and waits for its end: its helper opens the trace file as
// it ends, and would make it again after the test removed it.
void stopAndWait(ULONG session)
{
    // Each poll repeats the stop request, and only "not found" counts as the end. A session that
    // has been asked to stop already, or is gone, is therefore fine too.
    auto ended = [session] { return DosStopSession(STOP_SESSION_SPECIFIED, session) == ERROR_SMG_SESSION_NOT_FOUND; };
    EXPECT_TRUE(waitUntil(ended)) << "session " << session << " has not ended";
}

std::vector<SWENTRY> switchList()
{
    // The first call, without a buffer, only gives the number of entries. The block then needs
    // that many entries plus one ULONG for the count in front of them.
    ULONG count = WinQuerySwitchList(hab, nullptr, 0);
    std::vector<char> block(count * sizeof(SWENTRY) + sizeof(ULONG));
    auto* swblk = reinterpret_cast<PSWBLOCK>(block.data());
    // The list can change between the two calls, so the number filled in, not the earlier count,
    // decides how many entries are copied out.
    ULONG filled = WinQuerySwitchList(hab, swblk, static_cast<ULONG>(block.size()));
    EXPECT_EQ(filled, swblk->cswentry);
    PSWENTRY entries = swblk->aswentry;
    return std::vector<SWENTRY>(entries, entries + filled);
}

const SWENTRY* entryOf(const std::vector<SWENTRY>& list, std::function<bool(const SWCNTRL&)> match)
{
    // The result points into the caller's vector and is valid only as long as that lives. With a
    // temporary list, as in the waitUntil conditions, it may only be tested for null.
    auto it = std::find_if(list.begin(), list.end(), [&](const SWENTRY& e) { return match(e.swctl); });
    return it == list.end() ? nullptr : &*it;
}

HWND createFrame(const char* title, ULONG flags)
{
    // The caller owns the frame and destroys it. The flags decide whether it belongs in the task
    // list.
    os2::pm::CreateParams params;
    params.className = WC_FRAME;
    params.text = title;
    params.createFlags = flags;
    params.cx = 200;
    params.cy = 100;
    return os2::pm::createWindow(params);
}

bool traced(support::Fields wanted)
{
    // One matching event is enough; repeated ones do not fail the check.
    return support::count(environment->trace().all(), wanted) > 0;
}

TEST(SwitchList, HoldsTheTaskListFramesThenOtherProgramsWindows)
{
    // Of the two frames only this one has FCF_TASKLIST, so that flag alone must account for which
    // of them is listed.
    HWND listed = createFrame("Varek:  PAPER.TEX", FCF_TASKLIST | FCF_TITLEBAR);
    HWND unlisted = createFrame("not in the task list", FCF_TITLEBAR);

    // A connection of its own makes this window a different client from the platform's, as another
    // program's would be.
    Display* display = XOpenDisplay(server->display().c_str());
    Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
    const char title[] = "caf\xc3\xa9 \xe2\x82\xac"; // e acute is in CP850, the euro sign is not
    XChangeProperty(display, other, XInternAtom(display, "_NET_WM_NAME", False),
        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace, reinterpret_cast<const unsigned char*>(title),
        sizeof title - 1);
    // Xlib reads format 32 data as an array of long, even where long has 64 bits, so the value
    // must be a long. The number is made up and serves isOther as the mark of this window.
    long pid = 4242;
    XChangeProperty(display, other, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&pid), 1);
    XMapWindow(display, other);
    // Xlib buffers requests; without the sync the window might not reach the server while the loop
    // below polls for it.
    XSync(display, False);
    auto isOther = [](const SWCNTRL& c) { return c.idProcess == 4242; };
    ASSERT_TRUE(waitUntil([&] { return entryOf(switchList(), isOther); }));

    auto list = switchList();
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(WinQuerySwitchList(hab, nullptr, 0), list.size());
    EXPECT_EQ(list[0].swctl.hwnd, listed) << "the shell's own frames come first";
    EXPECT_STREQ(list[0].swctl.szSwtitle, "Varek:  PAPER.TEX");
    EXPECT_EQ(list[0].swctl.idProcess, static_cast<PID>(getpid()));
    EXPECT_EQ(list[0].swctl.idSession, 0u);
    EXPECT_FALSE(entryOf(list, [&](const SWCNTRL& c) { return c.hwnd == unlisted; }));
    const SWENTRY* entry = entryOf(list, isOther);
    // The two UTF-8 bytes C3 A9 become the single CP850 byte 82, and the three bytes of the euro
    // sign become one question mark.
    EXPECT_STREQ(entry->swctl.szSwtitle, "caf\x82 ?");
    EXPECT_EQ(entry->swctl.idSession, 0u) << "no session of ours started it";
    // Asking for the client of another program's window gives the same handle back, so a message
    // can be posted to either. The drop tests use both ways.
    EXPECT_EQ(WinWindowFromID(entry->swctl.hwnd, FID_CLIENT), entry->swctl.hwnd);
    EXPECT_EQ(switchList()[1].swctl.hwnd, list[1].swctl.hwnd) << "a window keeps its handle";
    EXPECT_EQ(std::count_if(list.begin(), list.end(),
                  [](const SWENTRY& e) { return e.swctl.idProcess == static_cast<PID>(getpid()); }),
        1)
        << "the shell's windows on the display are not listed twice";

    // A block with room for one entry gets one, and nothing past it.
    struct {
        // The guard is one whole entry long and follows the block directly, so a second entry
        // written by mistake would change its 0x55 bytes. The list has at least two entries at
        // this point, so the call really has to cut it short.
        SWBLOCK block;
        char guard[sizeof(SWENTRY)];
    } small;
    std::memset(&small, 0x55, sizeof small);
    EXPECT_EQ(WinQuerySwitchList(hab, &small.block, sizeof(ULONG) + sizeof(SWENTRY)), 1u);
    EXPECT_EQ(small.block.cswentry, 1u);
    EXPECT_TRUE(std::all_of(small.guard, small.guard + sizeof small.guard, [](char c) { return c == 0x55; }));

    HWND otherHandle = entry->swctl.hwnd;
    XDestroyWindow(display, other);
    XSync(display, False);
    XCloseDisplay(display);
    // The list follows the display with a delay, so the handle is tried only after the entry has
    // gone.
    ASSERT_TRUE(waitUntil([&] { return !entryOf(switchList(), isOther); }));
    EXPECT_FALSE(WinPostMsg(otherHandle, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), MPVOID))
        << "the handle of a window that is gone is no longer valid";

    WinDestroyWindow(listed);
    WinDestroyWindow(unlisted);
}

// A program that sets no _NET_WM_PID, started as a session: its window is
// found all the same, brought forward by a second press (also when it is
// mapped only after the press) and minimized, and the program runs on.
class BareClient : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override
    {
        // Zero means that no session was started. The test's own DosStopSession only asks for the
        // end, so a session it has stopped is still waited for here.
        if (session_)
            stopAndWait(session_);
    }

    ULONG session_ = 0;
};

// Starts bare_client in the background with the inputs.
APIRET startBareClient(std::string inputs, ULONG& session, PID& pid)
{
    STARTDATA data {};
    data.Length = 24;
    // Started in the background, so that coming forward is the work of DosSelectSession and not of
    // the start.
    data.FgBg = SSF_FGBG_BACK;
    data.PgmName = const_cast<PSZ>(BARE_CLIENT_PATH);
    // PgmInputs is not a pointer to const, so the string is taken by value and its own buffer is
    // passed; it lives until the call returns.
    data.PgmInputs = reinterpret_cast<PBYTE>(inputs.data());
    return DosStartSession(&data, &session, &pid);
}

TEST(BareClientWithoutWindow, IsNotFoundOnceItHasEnded)
{
    // The selection waits for the window and sees the end while it waits.
    ULONG session = 0;
    PID pid = 0;
    // No fixture is needed to clean up, since the session has ended by itself when the test is
    // over.
    ASSERT_EQ(startBareClient("\"never shown\" -300", session, pid), NO_ERROR);
    EXPECT_EQ(DosSelectSession(session), ERROR_SMG_SESSION_NOT_FOUND);
}

TEST_P(BareClient, IsFoundSelectedAndMinimizedWithoutNetWmPid)
{
    // The parameter makes the title differ between the runs, so a window of the other run cannot
    // match.
    std::string title = "bare " + std::to_string(GetParam());
    PID pid = 0;
    // The quotes keep the title one argument in spite of its space: for 400 the inputs are "bare
    // 400" 400.
    ASSERT_EQ(startBareClient("\"" + title + "\" " + std::to_string(GetParam()), session_, pid), NO_ERROR);
    EXPECT_EQ(DosSelectSession(session_), NO_ERROR) << "a program still mapping its window is waited for";
    // One look without polling is enough, because DosSelectSession returns success only once the
    // window is there.
    auto list = switchList();
    const SWENTRY* entry = entryOf(list, [&](const SWCNTRL& c) { return c.idSession == session_; });
    ASSERT_TRUE(entry) << "the press came back with the window there";
    EXPECT_STREQ(entry->swctl.szSwtitle, title.c_str());
    EXPECT_EQ(entry->swctl.idProcess, pid) << "the server's record of the client gives its process";
    auto desktop = os2::x11::Desktop::connect(server->display().c_str());
    os2::x11::WindowId x = 0;
    // The window has no process id property to search by, so its title identifies it. Zero stays
    // if nothing matches.
    for (const auto& w : desktop->clientWindows())
        if (w.title == title)
            x = w.id;
    ASSERT_NE(x, 0u);
    Display* display = XOpenDisplay(server->display().c_str());
    // Reads one item of the root window's _NET_ACTIVE_WINDOW and compares it with x. Xlib hands
    // format 32 data over as unsigned long. If the property is missing, value is null or count is
    // 0, and the answer is false.
    auto active = [&] {
        Atom type;
        int format;
        unsigned long count, remaining;
        unsigned char* value = nullptr;
        bool is
            = XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False),
                  0, 1, False, XA_WINDOW, &type, &format, &count, &remaining, &value)
                == Success
            && value && count == 1 && *reinterpret_cast<unsigned long*>(value) == x;
        if (value)
            XFree(value);
        return is;
    };
    // The window manager acts on the request in its own time, so this state is polled, as are the
    // iconic states below.
    EXPECT_TRUE(waitUntil(active));

    HWND hwnd = entry->swctl.hwnd;
    EXPECT_TRUE(WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), MPVOID));
    EXPECT_TRUE(waitUntil([&] { return desktop->isIconic(x); }));
    EXPECT_EQ(DosSelectSession(session_), NO_ERROR) << "a second press brings it back";
    EXPECT_TRUE(waitUntil([&] { return !desktop->isIconic(x) && active(); }));
    // Signal 0 sends nothing and only asks whether the process exists.
    EXPECT_EQ(kill(static_cast<pid_t>(pid), 0), 0) << "the program runs on";
    XCloseDisplay(display);
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, session_), NO_ERROR);
}

// With 400 the window is mapped while DosSelectSession is already waiting; with 0 there is no such
// delay.
INSTANTIATE_TEST_SUITE_P(MappedAfter, BareClient, ::testing::Values(0, 400));

// The stand-in previewer, started as a session of ours.
class PreviewerSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The space in the name makes the drop test show that the URI is escaped.
        std::filesystem::create_directories(dir_ + "/my docs");
        record_ = dir_ + "/record";
        // The previewer inherits the environment when it starts, so this must be set before
        // start().
        setenv("DVIPM_RECORD", record_.c_str(), 1);
        os2::pm::CreateParams params;
        params.className = "RECORDER";
        client_ = os2::pm::createWindow(params);
        ASSERT_NE(client_, NULLHANDLE);
        // Cleared after the window is created, so that neither its creation messages nor those of
        // an earlier test are left in what the test compares.
        seen.clear();
    }
    void TearDown() override
    {
        // The session must be over before the fixture's scratch directory is removed, which
        // happens after TearDown.
        if (session_)
            stopAndWait(session_);
        WinDestroyWindow(client_);
        unsetenv("DVIPM_RECORD");
        // Removed here and not in the test that sets it, so that a failed assertion there cannot
        // leave later previewers refusing drops.
        unsetenv("DVIPM_REFUSE");
    }

    // Starts the previewer and waits for its switch-list entry.
    SWCNTRL start()
    {
        STARTDATA data {};
        data.Length = 24;
        data.Related = SSF_RELATED_CHILD;
        data.FgBg = SSF_FGBG_BACK;
        data.PgmName = const_cast<PSZ>(DVIPM_PATH);
        data.PgmInputs = reinterpret_cast<PBYTE>(const_cast<char*>("first.dvi"));
        PID pid = 0;
        EXPECT_EQ(DosStartSession(&data, &session_, &pid), NO_ERROR);
        // Copied out of the poll, since the list it comes from is gone when the lambda returns.
        // After a timeout it stays zeroed, which is why the tests check hwnd for NULLHANDLE.
        SWCNTRL found {};
        EXPECT_TRUE(waitUntil([&] {
            auto list = switchList();
            const SWENTRY* e = entryOf(list, [&](const SWCNTRL& c) { return c.idSession == session_; });
            if (e)
                found = e->swctl;
            return e != nullptr;
        })) << "the previewer's window carries its session's id";
        EXPECT_STREQ(found.szSwtitle, "dvipm - first.dvi") << "a PM program runs without a terminal";
        EXPECT_EQ(found.idProcess, pid);
        return found;
    }

    // The previewer's X window, found by its process id.
    os2::x11::WindowId xWindow(PID pid)
    {
        auto desktop = os2::x11::Desktop::connect(server->display().c_str());
        for (const auto& w : desktop->clientWindows())
            if (w.pid == static_cast<long>(pid))
                return w.id;
        // Zero stands for no window with that process id; callers check for it.
        return 0;
    }

    // A DRAGINFO as the shell makes it for a drop of one file.
    PDRAGINFO dragInfo(const std::string& container, const std::string& name, ULONG itemId)
    {
        // The caller must free the result with DrgFreeDraginfo, and not before the conversation
        // has ended, as the target works from it until then.
        PDRAGINFO info = DrgAllocDraginfo(1);
        DRAGITEM item {};
        // The end of the conversation is reported to this window, with ulItemID in mp1, so each
        // test can tell its own item.
        item.hwndItem = client_;
        item.ulItemID = itemId;
        item.hstrType = DrgAddStrHandle("Unknown");
        item.hstrRMF = DrgAddStrHandle("<DRM_OS2FILE,DRF_UNKNOWN>");
        item.hstrContainerName = DrgAddStrHandle(container.c_str());
        item.hstrSourceName = DrgAddStrHandle(name.c_str());
        item.hstrTargetName = item.hstrSourceName;
        item.fsSupportedOps = DO_COPYABLE | DO_MOVEABLE;
        EXPECT_TRUE(DrgSetDragitem(info, &item, sizeof item, 0));
        info->usOperation = DO_DEFAULT;
        return info;
    }

    std::string drivePathOf(const std::string& linuxPath)
    {
        os2::Result<std::string> drivePath = os2::dos::toDrivePath(linuxPath);
        EXPECT_EQ(os2::rcOf(drivePath), NO_ERROR);
        // A failed translation has been reported by the check above; the empty string only lets
        // the test go on.
        return drivePath ? *drivePath : std::string();
    }

    std::string recorded()
    {
        std::ifstream in(record_);
        std::stringstream text;
        // If the previewer has not written its record, the result is an empty string.
        text << in.rdbuf();
        return text.str();
    }

    // Must be declared before dir_, which is initialized from it.
    support::ScratchDir scratch_ { "switchlist" };
    const std::string dir_ = scratch_.path().string();
    std::string record_;
    HWND client_ = NULLHANDLE;
    ULONG session_ = 0;
};

TEST_F(PreviewerSession, MinimizesAndRestoresThePreviewer)
{
    SWCNTRL previewer = start();
    ASSERT_NE(previewer.hwnd, NULLHANDLE);
    // Looked up before minimizing, so that both changes are followed on the same X window,
    // independently of the switch list.
    os2::x11::WindowId x = xWindow(previewer.idProcess);
    ASSERT_NE(x, 0u);
    auto desktop = os2::x11::Desktop::connect(server->display().c_str());

    EXPECT_TRUE(WinPostMsg(previewer.hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), MPVOID));
    EXPECT_TRUE(waitUntil([&] { return desktop->isIconic(x); }));
    EXPECT_TRUE(WinPostMsg(previewer.hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), MPVOID));
    EXPECT_TRUE(waitUntil([&] { return !desktop->isIconic(x); }));
}

TEST_F(PreviewerSession, DropsAFileAndEndsTheConversation)
{
    SWCNTRL previewer = start();
    ASSERT_NE(previewer.hwnd, NULLHANDLE);
    std::string file = dir_ + "/my docs/PAPER.DVI";
    // The file is in upper case on disk while the drop below names it paper.dvi, so the name has
    // to be looked up without regard to case.
    std::ofstream(file) << "dvi";
    // The source name is appended directly to the container name, so the container must end in a
    // backslash.
    std::string container = drivePathOf(dir_ + "/my docs") + "\\";
    PDRAGINFO info = dragInfo(container, "paper.dvi", 7);

    EXPECT_TRUE(WinPostMsg(WinWindowFromID(previewer.hwnd, FID_CLIENT), DM_DROP, MPFROMP(info), MPVOID));
    ASSERT_TRUE(runUntil(conversationEnded));
    // The source must get exactly one reply: item 7, as given to dragInfo, with success.
    const support::Expected ended[] = {
        { client_, DM_ENDCONVERSATION, support::mp1 | support::mp2, 7, DMFL_TARGETSUCCESSFUL },
    };
    EXPECT_TRUE(support::matchesSequence(seen, ended));
    EXPECT_TRUE(DrgFreeDraginfo(info));

    // The drop names the file as it is on disk, whatever case the drive path used.
    std::string uri = "file://" + dir_ + "/my%20docs/PAPER.DVI";
    EXPECT_NE(recorded().find("drop " + uri + "\n"), std::string::npos) << recorded();
    EXPECT_TRUE(traced({ { "ch", "drop" }, { "op", "post" }, { "uri", QString::fromStdString(uri) } }));
    EXPECT_TRUE(traced({ { "op", "answer" }, { "result", "finished" }, { "success", true } }));
}

TEST_F(PreviewerSession, EndsTheConversationOfARefusedDrop)
{
    // Must come before start(), since the previewer gets its environment only when it is started.
    setenv("DVIPM_REFUSE", "1", 1);
    SWCNTRL previewer = start();
    ASSERT_NE(previewer.hwnd, NULLHANDLE);
    PDRAGINFO info = dragInfo(drivePathOf(dir_) + "\\", "A.DVI", 1);
    EXPECT_TRUE(WinPostMsg(previewer.hwnd, DM_DROP, MPFROMP(info), MPVOID));
    ASSERT_TRUE(runUntil(conversationEnded));
    const support::Expected ended[] = {
        { client_, DM_ENDCONVERSATION, support::mp1 | support::mp2, 1, DMFL_TARGETFAIL },
    };
    EXPECT_TRUE(support::matchesSequence(seen, ended));
    EXPECT_TRUE(traced({ { "op", "answer" }, { "result", "refused" } }));
    DrgFreeDraginfo(info);
}

TEST_F(PreviewerSession, EndsTheConversationAtOnceForAFileWithoutALinuxPath)
{
    SWCNTRL previewer = start();
    ASSERT_NE(previewer.hwnd, NULLHANDLE);
    // No Linux directory stands behind this drive, so the drop cannot be turned into a URI.
    PDRAGINFO info = dragInfo("Q:\\NOWHERE\\", "A.DVI", 2);
    // Posting still succeeds: the failure reaches the source through DM_ENDCONVERSATION, not
    // through the return value.
    EXPECT_TRUE(WinPostMsg(previewer.hwnd, DM_DROP, MPFROMP(info), MPVOID));
    ASSERT_TRUE(runUntil(conversationEnded));
    const support::Expected ended[] = {
        { client_, DM_ENDCONVERSATION, support::mp1 | support::mp2, 2, DMFL_TARGETFAIL },
    };
    EXPECT_TRUE(support::matchesSequence(seen, ended));
    // The trace gives the DOS name, joined from container and source name, and the error in place
    // of a URI; 15 is ERROR_INVALID_DRIVE.
    EXPECT_TRUE(traced({ { "op", "post" }, { "file", "Q:\\NOWHERE\\A.DVI" }, { "error", 15 } }));
    DrgFreeDraginfo(info);
}

TEST(DragInfo, HoldsItsItemsAndStrings)
{
    PDRAGINFO info = DrgAllocDraginfo(2);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->cditem, 2);
    EXPECT_EQ(info->cbDragitem, sizeof(DRAGITEM));
    // The items follow the header in the same block, so the size counts both.
    EXPECT_EQ(info->cbDraginfo, sizeof(DRAGINFO) + 2 * sizeof(DRAGITEM));

    DRAGITEM item {};
    item.hstrSourceName = DrgAddStrHandle("PAPER.DVI");
    // Items count from 0, so 1 is the last of two and 2 is already outside.
    EXPECT_TRUE(DrgSetDragitem(info, &item, sizeof item, 1));
    EXPECT_FALSE(DrgSetDragitem(info, &item, sizeof item, 2)) << "past the last item";
    // The low word of the last error holds the code and the high word its severity, so only the
    // low word is compared.
    EXPECT_EQ(WinGetLastError(hab) & 0xFFFF, static_cast<ERRORID>(PMERR_INVALID_PARAMETER));
    EXPECT_FALSE(DrgSetDragitem(info, &item, 30, 0)) << "a size that is not a DRAGITEM's";

    // Room for five characters and the terminating null: PAPER.DVI is cut to PAPER, and the
    // returned length of 5 leaves the null out.
    CHAR name[6];
    EXPECT_EQ(DrgQueryStrName(item.hstrSourceName, sizeof name, name), 5u);
    EXPECT_STREQ(name, "PAPER");
    EXPECT_EQ(DrgQueryStrName(0, sizeof name, name), 0u);
    EXPECT_NE(DrgAddStrHandle("PAPER.DVI"), item.hstrSourceName) << "each call gives a handle of its own";

    EXPECT_TRUE(DrgFreeDraginfo(info));
    // The second call must recognize the stale pointer and report an error without touching the
    // freed block.
    EXPECT_FALSE(DrgFreeDraginfo(info)) << "freed twice";
    EXPECT_EQ(WinGetLastError(hab) & 0xFFFF, static_cast<ERRORID>(PMERR_INVALID_PARAMETER));
    // A drag without items is not possible, so a count of zero gives a null pointer.
    EXPECT_FALSE(DrgAllocDraginfo(0));
}

} // namespace
