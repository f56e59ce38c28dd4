// SPDX-License-Identifier: GPL-2.0-or-later
// Text programs in terminal windows (xterm) on a private Xvfb with openbox:
// their windows belong to their sessions, can be selected, and the program's
// own end comes through the terminal.
#include "pm/create.h"
#include "ses/sessions.h"
#include "ses/sessiontest.h"
#include "support/desktop.h"
#include "support/wait.h"
#include "x11/desktop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

using namespace testing_ses;
using os2::x11::ClientWindow;
using os2::x11::Desktop;
using support::waitUntil;

namespace {

class TerminalTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // One server for the whole process: the platform's own connection to
        // it lives until the process ends, and so must the server.
        static support::Desktop server(support::Desktop::WindowManager::openbox);
        ASSERT_TRUE(server.ready()) << "no Xvfb with openbox";
        setenv("DISPLAY", server.display().c_str(), 1);
        unsetenv("OS2_TERMINAL");
        display_ = XOpenDisplay(server.display().c_str());
        ASSERT_NE(display_, nullptr);
        desktop_ = Desktop::connect(server.display().c_str());
        ASSERT_TRUE(desktop_);
    }
    void TearDown() override
    {
        desktop_.reset();
        if (display_)
            XCloseDisplay(display_);
        SessionTest::TearDown();
    }

    // The session's top-level window, once it is there; 0 after the watchdog.
    ClientWindow windowOf(ULONG id)
    {
        ClientWindow found {};
        waitUntil(
            [&] {
                for (const ClientWindow& window : desktop_->clientWindows())
                    if (window.pid > 0 && os2::ses::sessionOfProcess(window.pid) == id) {
                        found = window;
                        return true;
                    }
                return false;
            },
            std::chrono::seconds(20));
        return found;
    }

    unsigned long activeWindow()
    {
        Atom type;
        int format;
        unsigned long count, remaining;
        unsigned char* data = nullptr;
        unsigned long active = 0;
        if (XGetWindowProperty(display_, DefaultRootWindow(display_),
                XInternAtom(display_, "_NET_ACTIVE_WINDOW", False), 0, 1, False, XA_WINDOW, &type, &format, &count,
                &remaining, &data)
                == Success
            && data) {
            if (count == 1)
                active = reinterpret_cast<unsigned long*>(data)[0];
            XFree(data);
        }
        return active;
    }

    Display* display_ = nullptr;
    std::unique_ptr<Desktop> desktop_; // the test's own look at the windows
};

} // namespace

TEST_F(TerminalTest, SessionWindowsAreSelectedBySessionId)
{
    ULONG first = start("sleep");
    ASSERT_NE(first, 0u) << lastError();
    ULONG second = start("sleep");
    ASSERT_NE(second, 0u) << lastError();
    ClientWindow firstWindow = windowOf(first);
    ClientWindow secondWindow = windowOf(second);
    ASSERT_NE(firstWindow.id, 0u);
    ASSERT_NE(secondWindow.id, 0u);
    EXPECT_NE(firstWindow.id, secondWindow.id);
    EXPECT_EQ(firstWindow.title, "ses_probe");

    for (auto [id, window] : { std::pair { first, firstWindow.id }, std::pair { second, secondWindow.id },
             std::pair { first, firstWindow.id } }) {
        ASSERT_EQ(DosSelectSession(id), NO_ERROR);
        EXPECT_TRUE(waitUntil([&] { return activeWindow() == window; })) << "session " << id;
    }

    ASSERT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, first), NO_ERROR);
    Element element = readElement();
    EXPECT_EQ(element.id, first);
    EXPECT_EQ(element.result, 2);
    EXPECT_EQ(DosSelectSession(first), ERROR_SMG_SESSION_NOT_FOUND);
    EXPECT_EQ(DosSelectSession(second), NO_ERROR);
    ASSERT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, second), NO_ERROR);
    EXPECT_EQ(readElement().id, second);
}

TEST_F(TerminalTest, ProgramsEndComesThroughTheTerminal)
{
    struct Case {
        const char* inputs;
        USHORT result;
    } cases[] = { { "exit 42", 42 }, { "exit 0", 0 }, { "raise 10", 0x8000 + 10 } };
    for (const Case& c : cases) {
        ULONG id = start(c.inputs);
        ASSERT_NE(id, 0u) << lastError();
        Element element = readElement();
        EXPECT_EQ(element.id, id) << c.inputs;
        EXPECT_EQ(element.result, c.result) << c.inputs;
    }
}

TEST_F(TerminalTest, ClosedTerminalEndsTheProgram)
{
    STARTDATA data = startData(probe_.c_str(), "sleep");
    ULONG id = 0;
    PID program = 0;
    ASSERT_EQ(DosStartSession(&data, &id, &program), NO_ERROR);
    ClientWindow window = windowOf(id);
    ASSERT_GT(window.pid, 0);
    // The terminal goes away as if its window had been closed.
    ASSERT_EQ(kill(static_cast<pid_t>(window.pid), SIGKILL), 0);
    Element element = readElement();
    EXPECT_EQ(element.id, id);
    EXPECT_EQ(element.result, 2);
    EXPECT_TRUE(kill(static_cast<pid_t>(program), 0) != 0 && errno == ESRCH);
}

TEST_F(TerminalTest, ClosedWindowCancelsAProgramThatExitsByItself)
{
    // The program sees the end of its input when the terminal goes, and
    // exits with 1 before any hang-up could end it: the session is still
    // cancelled.
    enum class Close { destroyWindow, killTerminal };
    for (Close close : { Close::destroyWindow, Close::killTerminal }) {
        const char* name = close == Close::destroyWindow ? "destroyed" : "killed";
        std::string reading = file(std::string(name) + ".txt");
        ULONG id = start("prompt " + reading);
        ASSERT_NE(id, 0u) << lastError();
        ClientWindow window = windowOf(id);
        ASSERT_NE(window.id, 0u);
        ASSERT_EQ(waitForFile(reading), "reading\n");
        if (close == Close::destroyWindow) {
            XDestroyWindow(display_, window.id);
            XSync(display_, False);
        } else {
            ASSERT_GT(window.pid, 0);
            ASSERT_EQ(kill(static_cast<pid_t>(window.pid), SIGKILL), 0);
        }
        Element element = readElement();
        EXPECT_EQ(element.rc, NO_ERROR) << name;
        EXPECT_EQ(element.id, id) << name;
        EXPECT_EQ(element.result, 2) << name;
    }
}

TEST_F(TerminalTest, MissingTerminalRunsTheProgramWithoutAWindow)
{
    setenv("OS2_TERMINAL", "no-such-terminal-program", 1);
    ULONG id = start("exit 3");
    EXPECT_NE(id, 0u) << lastError();
    Element element = readElement();
    EXPECT_EQ(element.id, id);
    EXPECT_EQ(element.result, 3);
    // A program that the terminal cannot run fails the start too.
    unsetenv("OS2_TERMINAL");
    std::string script = file("broken");
    FILE* f = std::fopen(script.c_str(), "w");
    std::fputs("#!/no/such/interpreter\n", f);
    std::fclose(f);
    chmod(script.c_str(), 0755);
    STARTDATA data = startData(script.c_str(), "");
    EXPECT_EQ(startData(data, id), ERROR_FILE_NOT_FOUND);
}

TEST_F(TerminalTest, SessionZeroIsTheShellsOwnFrame)
{
    // The shell's main frame, shown on the display, and a window of this
    // process made before it, which session 0 must not take for the frame.
    Window other = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
    XMapWindow(display_, other);
    XSync(display_, False);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    os2::pm::CreateParams params;
    params.className = WC_FRAME;
    params.text = "Varek:  PAPER.TEX";
    params.createFlags = FCF_TASKLIST | FCF_TITLEBAR;
    params.cx = 200;
    params.cy = 100;
    HWND frame = os2::pm::createWindow(params);
    WinShowWindow(frame, TRUE);
    ClientWindow own {};
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        for (const ClientWindow& window : desktop_->clientWindows())
            if (window.title == "Varek:  PAPER.TEX")
                own = window;
        return own.id != 0;
    }));

    ULONG id = start("sleep");
    ASSERT_NE(id, 0u) << lastError();
    ClientWindow session = windowOf(id);
    ASSERT_NE(session.id, 0u);
    ASSERT_EQ(DosSelectSession(id), NO_ERROR);
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == session.id; }));
    ASSERT_EQ(DosSelectSession(0), NO_ERROR);
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == own.id; }));
    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    XDestroyWindow(display_, other);
    XSync(display_, False);
}

TEST_F(TerminalTest, TerminalThatNeverRunsTheProgramIsGivenUp)
{
    // A "terminal" that only waits: the start fails after a while, and the
    // terminal is ended with it.
    std::string out = file("terminal.txt");
    setenv("OS2_TERMINAL", (probe_ + " ignoreterm " + out).c_str(), 1);
    EXPECT_EQ(start("exit 0"), 0u);
    EXPECT_EQ(lastError(), ERROR_TIMEOUT);
    pid_t terminal = std::atoi(waitForFile(out).c_str());
    ASSERT_GT(terminal, 0);
    EXPECT_TRUE(waitUntil([&] { return kill(terminal, 0) != 0 && errno == ESRCH; }));
}
