// SPDX-License-Identifier: GPL-2.0-or-later
// The previewer coupling with a real previewer: the stand-in previewer runs
// as a session of the shell on a private Xvfb with openbox; the shell's own
// main window (offscreen) minimizes, restores and reloads it through the
// switch list, and frees each drop when the previewer ends the conversation.
#include "app/mainwindow.h"
#include "app/startup.h"
#include "core/globals.h"
#include "jobs/jobs.h"
#include "pm/queue.h"
#include "preview/preview.h"
#include "resources/ids.h"
#include "settings/settings.h"
#include "support/desktop.h"
#include "support/pm.h"
#include "support/scratch.h"
#include "support/trace.h"
#include "support/wait.h"
#include "trace/trace.h"
#include "x11/desktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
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

using support::waitUntil;

namespace {

std::unique_ptr<support::Desktop> server;
std::optional<support::ScratchDir> drive;
std::string driveC, traceFile;

class Environment : public support::PmEnvironment {
public:
    Environment()
        : support::PmEnvironment("drop,msgbox")
    {
    }

    // Dispatches the shell's messages until the condition holds.
    static bool pump(const std::function<bool()>& done, int seconds = 15)
    {
        return support::runUntil(done, std::chrono::seconds(seconds));
    }

private:
    void beforePm() override
    {
        server = std::make_unique<support::Desktop>(support::Desktop::WindowManager::openbox);
        ASSERT_TRUE(server->ready());
        setenv("DISPLAY", server->display().c_str(), 1);
        drive.emplace("coupling-c");
        driveC = drive->path().string();
        std::filesystem::create_directories(driveC + "/DOCS");
        // D: holds the previewer program.
        setenv("OS2_DRIVES", ("C=" + driveC + ",D=/").c_str(), 1);
    }
    void prepare() override
    {
        hab = anchor();
        traceFile = trace().path().string();
        // The previewer shows a real window; the shell's own stay offscreen.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        CreateMutexes();
        ASSERT_TRUE(InitMainWindow());
        pump([] { return WinIsWindowVisible(hwndFrame); });

        // A message box would mean a failure; it is answered so the test goes on.
        auto* answer = new QTimer(QApplication::instance());
        QObject::connect(answer, &QTimer::timeout, [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->isVisible() && widget->inherits("QMessageBox"))
                    QTest::keyClick(widget, Qt::Key_Return);
        });
        answer->start(10);
    }
    void finish() override
    {
        WinDestroyWindow(hwndFrame);
        CloseMutexes();
        drive.reset();
        // The X server ends with the program, after the platform's connections.
    }
};

const auto* environment = ::testing::AddGlobalTestEnvironment(new Environment);

std::vector<support::TraceEvent> traceOf(support::Fields wanted)
{
    return support::having(support::readTrace(traceFile), wanted);
}

class Coupling : public ::testing::Test {
protected:
    void SetUp() override
    {
        record_ = driveC + "/record-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        setenv("DVIPM_RECORD", record_.c_str(), 1);
        // The check puts the path in upper case; the drive finds it all the same.
        std::snprintf(programSettings.previewerProgram, sizeof programSettings.previewerProgram, "D:%s", DVIPM_PATH);
        CheckPreviewerIsDvipm(CHECK_AFTER_PROGRAMS);
        ASSERT_EQ(previewerIsDvipm, 1);
        optionSettings.previewUpdate = 1;
        optionSettings.previewMinMax = 1;
        std::remove(traceFile.c_str());
        os2::trace::reconfigure();
    }
    void TearDown() override
    {
        if (aJobs[IX_PREVIEW].slot.idSession)
            DosStopSession(STOP_SESSION_SPECIFIED, aJobs[IX_PREVIEW].slot.idSession);
        aJobs[IX_PREVIEW].slot.idSession = 0;
        unsetenv("DVIPM_REFUSE");
        unsetenv("DVIPM_RECORD");
    }

    // Starts the previewer as the Preview job would, and waits for its window.
    void startPreviewer()
    {
        STARTDATA data {};
        data.Length = 30;
        data.Related = SSF_RELATED_CHILD;
        data.FgBg = SSF_FGBG_BACK;
        data.PgmName = programSettings.previewerProgram;
        data.PgmInputs = reinterpret_cast<PBYTE>(const_cast<char*>("C:/DOCS/PAPER.DVI"));
        data.InheritOpt = SSF_INHERTOPT_PARENT;
        ULONG id = 0;
        PID pid = 0;
        ASSERT_EQ(DosStartSession(&data, &id, &pid), NO_ERROR);
        DosRequestMutexSem(aJobs[IX_PREVIEW].hmtx, SEM_INDEFINITE_WAIT);
        aJobs[IX_PREVIEW].slot.idSession = id;
        DosReleaseMutexSem(aJobs[IX_PREVIEW].hmtx);
        ASSERT_TRUE(waitUntil([&] { return FindSessionWindow(static_cast<USHORT>(id)) != NULLHANDLE; }));
        ASSERT_TRUE(waitUntil([&] { return !recorded().empty(); })) << "the previewer runs";
    }

    // The previewer's X window: the one of the session's process.
    bool iconic()
    {
        auto desktop = os2::x11::Desktop::connect(server->display().c_str());
        for (const auto& w : desktop->clientWindows())
            if (w.title.starts_with("dvipm - "))
                return desktop->isIconic(w.id);
        ADD_FAILURE() << "no previewer window";
        return false;
    }

    // The previewer's process: the one its window names.
    long previewerPid()
    {
        auto desktop = os2::x11::Desktop::connect(server->display().c_str());
        for (const auto& w : desktop->clientWindows())
            if (w.title.starts_with("dvipm - "))
                return w.pid;
        return 0;
    }

    static HWND client() { return WinWindowFromID(hwndFrame, FID_CLIENT); }

    static std::string mark()
    {
        CHAR text[CCHTEXT] = "";
        WinQueryDlgItemText(client(), IDT_PREVIEW, sizeof text, text);
        return text;
    }

    std::string recorded()
    {
        std::ifstream in(record_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string record_;

    static USHORT previewer() { return static_cast<USHORT>(aJobs[IX_PREVIEW].slot.idSession); }
};

TEST_F(Coupling, MinimizedWhileTeXRunsAndRestoredAfter)
{
    startPreviewer();
    ASSERT_FALSE(iconic());
    MinimizePreviewerForTeX(previewer());
    EXPECT_TRUE(waitUntil([&] { return iconic(); }));
    RestorePreviewerAfterTeX(previewer());
    EXPECT_TRUE(waitUntil([&] { return !iconic(); }));

    // With min/max off nothing is minimized, and nothing restored.
    optionSettings.previewMinMax = 0;
    MinimizePreviewerForTeX(previewer());
    WinPostMsg(FindSessionWindow(static_cast<USHORT>(aJobs[IX_PREVIEW].slot.idSession)), WM_SYSCOMMAND,
        MPFROMSHORT(SC_MINIMIZE), MPVOID);
    ASSERT_TRUE(waitUntil([&] { return iconic(); }));
    RestorePreviewerAfterTeX(previewer());
    // A restore would have reached openbox before the probe's map request.
    ASSERT_TRUE(server->windowManagerCaughtUp());
    EXPECT_TRUE(iconic());
}

TEST_F(Coupling, ReloadDropsTheDviFileAndTheEndOfTheConversationFreesIt)
{
    std::ofstream(driveC + "/DOCS/PAPER.DVI") << "dvi";
    startPreviewer();
    WinSetDlgItemText(WinWindowFromID(hwndFrame, FID_CLIENT), IDT_PREVIEW, "!");
    MinimizePreviewerForTeX(previewer());
    ASSERT_TRUE(waitUntil([&] { return iconic(); }));

    // As when TeX has ended: the restore and the drop follow each other at once.
    RestorePreviewerAfterTeX(previewer());
    ReloadPreview(static_cast<USHORT>(aJobs[IX_PREVIEW].slot.idSession), "C:/DOCS/PAPER.TEX");
    std::string uri = "file://" + driveC + "/DOCS/PAPER.DVI";
    EXPECT_TRUE(waitUntil([&] { return recorded().find("drop " + uri + "\n") != std::string::npos; })) << recorded();
    EXPECT_TRUE(Environment::pump([] {
        return !traceOf({ { "op", "free" } }).empty();
    })) << "DM_ENDCONVERSATION frees the drop";
    EXPECT_EQ(traceOf({ { "op", "answer" } }).at(0).text("result"), "finished");
    EXPECT_TRUE(traceOf({ { "op", "free" } }).at(0).has({ { "ok", true } }));
    CHAR mark[4] = "";
    WinQueryDlgItemText(WinWindowFromID(hwndFrame, FID_CLIENT), IDT_PREVIEW, sizeof mark, mark);
    EXPECT_STREQ(mark, "x");
    EXPECT_TRUE(traceOf({ { "ch", "msgbox" } }).empty());
}

// The lookup's first query holds a busy desktop; a fuller one is counted.
TEST_F(Coupling, FindsThePreviewerBehindMoreWindowsThanOneQueryHolds)
{
    Display* display = XOpenDisplay(server->display().c_str());
    ASSERT_TRUE(display);
    long init = 1;
    for (int i = 0; i < 70; ++i) {
        Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 20, 20, 0, 0, 0);
        XChangeProperty(display, other, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(&init), 1);
        XMapWindow(display, other);
    }
    XSync(display, False);
    ASSERT_TRUE(waitUntil([] { return WinQuerySwitchList(hab, nullptr, 0) > 70; }));
    startPreviewer();
    XCloseDisplay(display);
}

// A previewer that refuses the drop, or does not answer it in time, still
// shows the old pages: its mark, "x" once the drop was posted, says "!" again.
TEST_F(Coupling, ADropThePreviewerDidNotTakeLeavesItMarkedOutOfDate)
{
    std::ofstream(driveC + "/DOCS/PAPER.DVI") << "dvi";
    for (const char* result : { "refused", "timed out" }) {
        SCOPED_TRACE(result);
        std::remove(traceFile.c_str());
        os2::trace::reconfigure();
        if (result == std::string("refused"))
            setenv("DVIPM_REFUSE", "1", 1);
        startPreviewer();
        WinSetDlgItemText(client(), IDT_PREVIEW, "!"); // as TeX's start left it
        long pid = previewerPid();
        ASSERT_GT(pid, 0);
        // A stopped previewer answers nothing.
        if (result == std::string("timed out")) {
            ASSERT_EQ(kill(pid, SIGSTOP), 0);
        }

        ReloadPreview(static_cast<USHORT>(aJobs[IX_PREVIEW].slot.idSession), "C:/DOCS/PAPER.TEX");
        EXPECT_EQ(mark(), "x");
        EXPECT_TRUE(Environment::pump([] { return !traceOf({ { "op", "free" } }).empty(); }));
        kill(pid, SIGCONT);
        EXPECT_EQ(traceOf({ { "op", "answer" } }).at(0).text("result"), result);
        EXPECT_EQ(recorded().find("drop "), std::string::npos);
        EXPECT_EQ(mark(), "!");
        EXPECT_TRUE(traceOf({ { "ch", "msgbox" } }).empty());

        DosStopSession(STOP_SESSION_SPECIFIED, aJobs[IX_PREVIEW].slot.idSession);
        aJobs[IX_PREVIEW].slot.idSession = 0;
        ASSERT_TRUE(waitUntil([&] { return previewerPid() != pid; }));
        unsetenv("DVIPM_REFUSE");
        std::remove(record_.c_str());
    }
}

} // namespace
