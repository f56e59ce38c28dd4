// Sessions whose tools or helpers misbehave, without a terminal program, and
// with a runtime directory that is missing or not the user's.
#include "ses/sessiontest.h"

#include <os2/os2.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace testing_ses;

namespace {

namespace fs = std::filesystem;

bool processGone(pid_t pid)
{
    // A zombie has ended too; it waits for its parent only.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    for (int i = 0; i < 3; ++i)
        stat >> field;
    return !stat || field == "Z";
}

bool waitUntilGone(pid_t pid)
{
    for (int i = 0; i < 1500 && !processGone(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return processGone(pid);
}

pid_t parentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    for (int i = 0; i < 4; ++i)
        stat >> field;
    return std::atoi(field.c_str());
}

class SessionFault : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        tool_ = probe_.substr(0, probe_.rfind('/') + 1) + "fault_tool";
    }

    ULONG startTool(const std::string& inputs)
    {
        STARTDATA data = startData(tool_.c_str(), inputs.c_str());
        ULONG id = 0;
        lastError_ = startData(data, id);
        return lastError_ ? 0 : id;
    }

    std::string log(ULONG id) const
    {
        return dir_ + "/os2/session-" + std::to_string(getpid()) + "-" + std::to_string(id) + ".log";
    }

    std::string tool_;
};

TEST_F(SessionFault, StopEndsAToolThatIgnoresTerminationWithAllItsChildren)
{
    std::string out = file("pids.txt");
    ULONG id = startTool("stubborn " + out);
    ASSERT_NE(id, 0u) << lastError();
    std::istringstream pids(waitForFile(out));
    pid_t program = 0, child = 0, grandchild = 0;
    pids >> program >> child >> grandchild;
    ASSERT_GT(grandchild, 0);

    ASSERT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), NO_ERROR);
    Element element = readElement();
    ASSERT_EQ(element.rc, NO_ERROR);
    EXPECT_EQ(element.id, id);
    EXPECT_EQ(element.result, 2);
    EXPECT_TRUE(waitUntilGone(program));
    EXPECT_TRUE(waitUntilGone(child));
    EXPECT_TRUE(waitUntilGone(grandchild)) << "a process group of its own does not outlive the session";
}

TEST_F(SessionFault, ToolWritingMegabytesEndsWithItsOutputKept)
{
    const size_t bytes = 16 << 20;
    ULONG id = startTool("flood " + std::to_string(bytes));
    ASSERT_NE(id, 0u) << lastError();
    Element element = readElement();
    ASSERT_EQ(element.rc, NO_ERROR);
    EXPECT_EQ(element.id, id);
    EXPECT_EQ(element.result, 0);
    EXPECT_GE(fs::file_size(log(id)), bytes);
}

TEST_F(SessionFault, KilledHelperStillEndsTheSession)
{
    std::string out = file("pids.txt");
    ULONG id = startTool("stubborn " + out);
    ASSERT_NE(id, 0u) << lastError();
    std::istringstream pids(waitForFile(out));
    pid_t program = 0, child = 0, grandchild = 0;
    pids >> program >> child >> grandchild;
    ASSERT_GT(grandchild, 0);
    pid_t helper = parentOf(program);
    ASSERT_GT(helper, 1);

    ASSERT_EQ(kill(helper, SIGKILL), 0);
    Element element = readElement();
    ASSERT_EQ(element.rc, NO_ERROR) << "the end of a session whose helper was killed reaches the queue";
    EXPECT_EQ(element.id, id);
    EXPECT_EQ(element.result, 2);
    // Its process group does not run on where no session can stop it any
    // more. (A process that has left the group has also left the helper's
    // tree: nothing can find it.)
    EXPECT_TRUE(waitUntilGone(program));
    EXPECT_TRUE(waitUntilGone(child));
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), ERROR_SMG_SESSION_NOT_FOUND);
    kill(grandchild, SIGKILL);
}

TEST_F(SessionFault, TextToolRunsWithoutAWindowWhenTheTerminalIsMissing)
{
    // A display is named, but no terminal program can open a window on it.
    setenv("DISPLAY", ":7319", 1);
    setenv("OS2_TERMINAL", "varek-no-such-terminal", 1);
    ULONG id = startTool("flood 80");
    unsetenv("OS2_TERMINAL");
    unsetenv("DISPLAY");
    ASSERT_NE(id, 0u) << lastError();
    Element element = readElement();
    ASSERT_EQ(element.rc, NO_ERROR);
    EXPECT_EQ(element.result, 0);
    EXPECT_EQ(waitForFile(log(id)), std::string(79, 'x') + "\n");
}

class RuntimeDirectoryFault : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/varek-runtime-fault-XXXXXX";
        dir_ = mkdtemp(pattern);
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        unsetenv("DISPLAY");
    }
    void TearDown() override { fs::remove_all(dir_); }

    static APIRET createQueue(HQUEUE& queue)
    {
        return DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\FAULTS\\RUNTIME.QUE");
    }

    std::string dir_;
};

TEST_F(RuntimeDirectoryFault, MissingDirectoryIsCreatedPrivate)
{
    HQUEUE queue = 0;
    ASSERT_EQ(createQueue(queue), NO_ERROR);
    DosCloseQueue(queue);
    struct stat st;
    ASSERT_EQ(lstat((dir_ + "/os2").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(RuntimeDirectoryFault, MissingBaseDirectoryFailsCleanly)
{
    setenv("XDG_RUNTIME_DIR", (dir_ + "/gone").c_str(), 1);
    HQUEUE queue = 0;
    EXPECT_EQ(createQueue(queue), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(fs::exists(dir_ + "/gone"));
}

TEST_F(RuntimeDirectoryFault, DirectoryOfSomeoneElseIsNotUsed)
{
    // When the test runs as root the directory is given to nobody; for any
    // other user a link to a directory of root's stands in.
    std::string runtime = dir_ + "/os2";
    if (getuid() == 0) {
        ASSERT_EQ(mkdir(runtime.c_str(), 0777), 0);
        ASSERT_EQ(chown(runtime.c_str(), 65534, 65534), 0);
    } else {
        ASSERT_EQ(symlink("/var/tmp", runtime.c_str()), 0);
    }
    HQUEUE queue = 0;
    EXPECT_EQ(createQueue(queue), ERROR_ACCESS_DENIED);

    // A tool without a window keeps its log there: it is not started.
    STARTDATA data {};
    data.Length = 30;
    data.PgmName = const_cast<PSZ>("/bin/true");
    ULONG id = 0;
    PID pid = 0;
    EXPECT_EQ(DosStartSession(&data, &id, &pid), ERROR_ACCESS_DENIED);
    if (getuid() == 0) {
        EXPECT_TRUE(fs::is_empty(runtime));
    }
}

} // namespace
