// SPDX-License-Identifier: GPL-2.0-or-later
// Faults seen from the real main window: the profile locked by another
// program during Save settings, a session helper killed under a running TeX
// job, a missing terminal program, and a runtime directory that is not the
// user's. Each test runs in a process of its own (the termination
// queue is made once per process).
#include "app/shell.h"
#include "base/procstat.h"
#include "drivepath.h"
#include "faults/child.h"
#include "jobs/jobs.h"
#include "resources/ids.h"
#include "settings/settings.h"
#include "support/scratch.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class WindowFault : public ShellTest {
protected:
    void SetUp() override
    {
        setenv("XDG_RUNTIME_DIR", runtimeBase().c_str(), 1);
        std::ofstream(dir_ / "PAPER.TEX") << "\\bye\n";
        std::snprintf(szCurrentFile, CCHTEXT, "%s", drivePath(dir_ / "PAPER.TEX").c_str());
        std::string tool = drivePath(fs::canonical("/proc/self/exe").parent_path() / "fault_tool");
        std::snprintf(programSettings.texProgram, CCHTEXT, "%s", tool.c_str());
        std::snprintf(programSettings.texArgs, CCHTEXT, "flood 80");
        optionSettings = OptionSettings { 0, 1, 0, 0, 0 };
        WinSendDlgItemMsg(client(), IDB_FORMATTEX, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
        WinEnableWindow(WinWindowFromID(client(), IDB_TEX), TRUE);
        WinSetDlgItemText(client(), IDT_TEX, "-");
        ShellTest::SetUp();
    }

    void TearDown() override
    {
        waitUntil([] { return aJobs[IX_TEX].slot.idSession == 0 && mark() == "-"; });
    }

    // The shell's termination queue lives as long as the process; its
    // directory goes when the last test has ended.
    static void TearDownTestSuite()
    {
        ShellTest::TearDownTestSuite();
        runtime_.reset();
    }

    // The runtime directory's parent, the same for every test of the process,
    // as the termination queue lives on.
    static const fs::path& runtimeBase()
    {
        if (!runtime_)
            runtime_.emplace("varek-window-fault-run");
        return runtime_->path();
    }
    static inline std::optional<support::ScratchDir> runtime_;

    static std::string mark()
    {
        CHAR sz[CCHTEXT];
        WinQueryDlgItemText(client(), IDT_TEX, sizeof sz, sz);
        return sz;
    }

    // Sending, unlike posting, returns only after the command has been handled, so the mark can be
    // checked right after.
    static void pressTex() { WinSendMsg(client(), WM_COMMAND, MPFROMSHORT(IDB_TEX), MPVOID); }

    static pid_t parentOf(pid_t pid)
    {
        std::optional<os2::ProcessStat> stat = os2::processStat(pid);
        return stat ? stat->parent : 0;
    }

    support::ScratchDir scratch_ { "varek-window-fault" };
    const fs::path dir_ = scratch_.path();
};

// The stored value, or "(absent)".
std::string stored(const char* key)
{
    std::vector<char> value(4096);
    ULONG size = value.size();
    if (!PrfQueryProfileData(HINI_USERPROFILE, "VAREK", const_cast<char*>(key), value.data(), &size))
        return "(absent)";
    // The size may be that of a value larger than the buffer, so no more than the buffer is
    // copied.
    return std::string(value.data(), std::min<size_t>(size, value.size()));
}

TEST_F(WindowFault, SaveToAProfileLockedByAnotherProgramFailsWithItsMessageAndWritesNothing)
{
    fs::path profile = dir_ / "os2.ini";
    setenv("USER_INI", profile.c_str(), 1);
    std::vector<char> old(10, 'o');
    // Creates the profile before the lock is taken and leaves an old value by which a partial save
    // would be noticed.
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", "OPTIONSETTINGS", old.data(), old.size()));
    Child holder("profile_tool", { "lock", profile.string() });
    ASSERT_EQ(holder.readLine(), "locked");

    // The save does not return while its message box is open, so the answer has to be arranged
    // beforehand.
    answerNextBox(Answer::enter);
    WinSendMsg(client(), WM_COMMAND, MPFROMSHORT(IDM_SAVESETTINGS), MPVOID);
    // The stored values can be read back only after the other program has let go of the lock.
    holder.closeInput();
    EXPECT_EQ(holder.wait(), 0);
    quitPosted();
    auto boxes = trace("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].mentions("text", "Settings could not be saved!")) << boxes[0];
    EXPECT_EQ(stored("OPTIONSETTINGS"), std::string(10, 'o'));
    for (const char* key : { "WINPOSSETTINGS1", "PROGSETTINGS", "EDSETTINGS" })
        EXPECT_EQ(stored(key), "(absent)") << key;
    unsetenv("USER_INI");
}

TEST_F(WindowFault, TexJobWhoseHelperIsKilledEndsInTheWindow)
{
    std::snprintf(programSettings.texArgs, CCHTEXT, "stubborn %%1.pid");
    pressTex();
    ASSERT_EQ(mark(), "x");
    std::string pids;
    ASSERT_TRUE(waitUntil([&] {
        std::ifstream in(dir_ / "PAPER.pid");
        return std::getline(in, pids) && !pids.empty();
    }));
    pid_t program = 0, child = 0, grandchild = 0;
    std::istringstream(pids) >> program >> child >> grandchild;
    pid_t helper = parentOf(program);
    ASSERT_GT(helper, 1);

    // The session ends as if it had been stopped: TeX's failure message.
    answerNextBox(Answer::enter);
    ASSERT_EQ(kill(helper, SIGKILL), 0);
    ASSERT_TRUE(waitUntil([] { return mark() == "-"; }));
    quitPosted();
    EXPECT_EQ(aJobs[IX_TEX].slot.idSession, 0u);
    EXPECT_EQ(aJobs[IX_TEX].slot.ulResult, 2u);
    auto boxes = trace("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].mentions("text", "An error occured or the user canceld this session.")) << boxes[0];
    EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(client(), IDB_PREVIEW)));
    kill(grandchild, SIGKILL);
}

TEST_F(WindowFault, TexRunsWithoutAWindowWhenTheTerminalIsMissing)
{
    setenv("DISPLAY", ":7319", 1);
    setenv("OS2_TERMINAL", "varek-no-such-terminal", 1);
    pressTex();
    unsetenv("OS2_TERMINAL");
    unsetenv("DISPLAY");
    ASSERT_EQ(mark(), "x");
    ASSERT_TRUE(waitUntil([] { return mark() == "-"; }));
    quitPosted();
    EXPECT_EQ(aJobs[IX_TEX].slot.ulResult, 0u);
    EXPECT_TRUE(trace("msgbox").empty());
}

TEST_F(WindowFault, RuntimeDirectoryOfSomeoneElseRefusesTheJobWithAMessage)
{
    if (hqTerm != NULLHANDLE)
        GTEST_SKIP() << "the termination queue of this process exists already";
    fs::path runtime = runtimeBase() / "os2";
    if (getuid() == 0) {
        fs::create_directory(runtime);
        ASSERT_EQ(chown(runtime.c_str(), 65534, 65534), 0);
    } else {
        fs::create_directory_symlink("/var/tmp", runtime);
    }
    // The error where it happened, then the job's failure.
    answerNextBox(Answer::enter);
    answerNextBox(Answer::enter);
    pressTex();
    quitPosted();
    EXPECT_EQ(mark(), "-");
    EXPECT_EQ(aJobs[IX_TEX].slot.idSession, 0u);
    auto boxes = trace("msgbox");
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes[0].mentions("text", "OS2-Error: 5 ")) << boxes[0];
    EXPECT_TRUE(trace("session").empty());
}

} // namespace
