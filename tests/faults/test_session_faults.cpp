// SPDX-License-Identifier: GPL-2.0-or-later
// Sessions whose tools or helpers misbehave, without a terminal program,
// other programs writing into the termination queue, and a runtime directory
// that is missing, removed, too long or not the user's.
#include "base/procstat.h"
#include "faults/child.h"
#include "ses/sessiontest.h"
#include "support/scratch.h"
#include "support/trace.h"
#include "support/wait.h"
#include "trace/trace.h"

#include <os2/os2.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace testing_ses;

namespace {

namespace fs = std::filesystem;

bool processGone(pid_t pid)
{
    // A zombie has ended too; it waits for its parent only.
    std::optional<os2::ProcessStat> stat = os2::processStat(pid);
    return !stat || stat->state == 'Z';
}

// Processes die some time after the signal or the session's end, so their absence is polled for
// instead of being checked once.
bool waitUntilGone(pid_t pid)
{
    return support::waitUntil([pid] { return processGone(pid); }, std::chrono::seconds(30));
}

pid_t parentOf(pid_t pid)
{
    std::optional<os2::ProcessStat> stat = os2::processStat(pid);
    return stat ? stat->parent : 0;
}

// Gives an empty string for a file that cannot be opened, so a missing log fails the comparison in
// the caller.
std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SessionFault : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // The tool lies beside the probe: "/build/probe" becomes "/build/fault_tool". Without a
        // slash, rfind gives npos, adding 1 wraps to 0 and the bare name remains.
        tool_ = probe_.substr(0, probe_.rfind('/') + 1) + "fault_tool";
    }

    // Returns 0 on failure and keeps the code in lastError_, so that callers can assert on the id
    // and print lastError().
    ULONG startTool(const std::string& inputs)
    {
        STARTDATA data = startData(tool_.c_str(), inputs.c_str());
        ULONG id = 0;
        lastError_ = startData(data, id);
        return lastError_ ? 0 : id;
    }

    std::string log(ULONG id) const
    {
        // The name carries the process that started the session, not the tool's: process 500 and
        // session 3 give session-500-3.log.
        return dir_ + "/os2/session-" + std::to_string(getpid()) + "-" + std::to_string(id) + ".log";
    }

    // The socket of the fixture's termination queue.
    std::string queueSocket() const { return dir_ + "/os2/QUEUES/SESTEST/T" + std::to_string(getpid()) + ".QUE"; }

    // Runs the fault tool to its end; its exit status.
    static int runTool(const std::vector<std::string>& args)
    {
        Child child("fault_tool", args);
        return child.wait();
    }

    std::string tool_;
};

TEST_F(SessionFault, ElementsOfOtherProgramsAreDroppedAndTheRealEndStillArrives)
{
    std::string traceFile = file("trace.jsonl");
    setenv("OS2_DEBUG", "queue", 1);
    setenv("OS2_DEBUG_FILE", traceFile.c_str(), 1);
    // The trace settings take effect here, so both variables have to be set first; the second
    // call, after they are unset, ends the tracing before the file is read.
    os2::trace::reconfigure();
    // The session cannot end before the gate opens, so the three foreign datagrams are sent while
    // its real end is still to come.
    Gate gate(file("release"));
    ULONG id = start("wait " + gate.path() + " 7");
    ASSERT_NE(id, 0u) << lastError();

    // Another program of the same user: an end that says the session ended
    // well, an empty datagram, an end for no session.
    EXPECT_EQ(runTool({ "forge", queueSocket(), std::to_string(id), "0" }), 0);
    EXPECT_EQ(runTool({ "empty", queueSocket() }), 0);
    EXPECT_EQ(runTool({ "forge", queueSocket(), "999", "0" }), 0);
    gate.open();
    Element element = readElement();
    unsetenv("OS2_DEBUG");
    unsetenv("OS2_DEBUG_FILE");
    os2::trace::reconfigure();
    ASSERT_EQ(element.rc, NO_ERROR);
    EXPECT_EQ(element.id, id);
    // The forged end carried 0 and the real one 7, so the result shows which of them was accepted.
    EXPECT_EQ(element.result, 7) << "a forged end was taken for the session's";

    // Each was dropped where it came in, and said so.
    EXPECT_EQ(support::count(support::readTrace(traceFile), { { "ch", "queue" }, { "op", "drop" } }), 3u)
        << readAll(traceFile);
}

TEST_F(SessionFault, EndsArriveAfterTheRuntimeDirectoryWasRemoved)
{
    Gate gate(file("release"));
    ULONG running = start("wait " + gate.path() + " 3");
    ASSERT_NE(running, 0u) << lastError();
    // This takes away the socket of the queue as well, while the queue itself stays open in this
    // process.
    fs::remove_all(dir_ + "/os2");

    // A session that was running, and one started after: a text program
    // without a terminal, whose log needs the directory again.
    gate.open();
    Element first = readElement();
    ASSERT_EQ(first.rc, NO_ERROR);
    EXPECT_EQ(first.id, running);
    EXPECT_EQ(first.result, 3);
    ULONG later = startTool("flood 80");
    ASSERT_NE(later, 0u) << lastError();
    Element second = readElement();
    ASSERT_EQ(second.rc, NO_ERROR);
    EXPECT_EQ(second.id, later);
    // "flood 80" writes one line of 79 'x' and a newline, 80 bytes in all.
    EXPECT_EQ(readAll(log(later)), std::string(79, 'x') + "\n");
    struct stat st;
    ASSERT_EQ(lstat((dir_ + "/os2").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(SessionFault, StopEndsAToolThatIgnoresTerminationWithAllItsChildren)
{
    std::string out = file("pids.txt");
    ULONG id = startTool("stubborn " + out);
    ASSERT_NE(id, 0u) << lastError();
    std::istringstream pids(waitForFile(out));
    pid_t program = 0, child = 0, grandchild = 0;
    pids >> program >> child >> grandchild;
    // The numbers stay 0 if the line is incomplete, so a positive third one proves that the whole
    // tree is running.
    ASSERT_GT(grandchild, 0);

    ASSERT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), NO_ERROR);
    Element element = readElement();
    ASSERT_EQ(element.rc, NO_ERROR);
    EXPECT_EQ(element.id, id);
    // The result 2 stands for a session that was stopped, whatever its tool would have returned.
    EXPECT_EQ(element.result, 2);
    EXPECT_TRUE(waitUntilGone(program));
    EXPECT_TRUE(waitUntilGone(child));
    EXPECT_TRUE(waitUntilGone(grandchild)) << "a process group of its own does not outlive the session";
}

TEST_F(SessionFault, ToolWritingMegabytesEndsWithTheEndOfItsOutputKept)
{
    const size_t bytes = 16 << 20;
    ULONG id = startTool("flood " + std::to_string(bytes));
    ASSERT_NE(id, 0u) << lastError();
    Element element = readElement();
    ASSERT_EQ(element.rc, NO_ERROR);
    EXPECT_EQ(element.id, id);
    EXPECT_EQ(element.result, 0);
    // Bounded, whole lines, and what was left out is said.
    std::string text = readAll(log(id));
    EXPECT_GE(text.size(), size_t(1 << 20));
    // The 80 bytes above 2 MB leave room for the note at the head of the log.
    EXPECT_LE(text.size(), size_t(2 << 20) + 80);
    std::string line = std::string(79, 'x') + "\n";
    // The tool writes whole lines, so the amount is rounded up: 16777216 bytes are 209715.2 lines
    // of 80, hence 209716 lines or 16777280 bytes.
    size_t written = (bytes + line.size() - 1) / line.size() * line.size();
    std::string note = text.substr(0, text.find('\n') + 1);
    // The note has to account for each byte missing: with 1600000 bytes kept after it, it would
    // say 15177280.
    EXPECT_EQ(note, "[" + std::to_string(written - (text.size() - note.size())) + " bytes of output left out]\n");
    EXPECT_EQ((text.size() - note.size()) % line.size(), 0u);
    EXPECT_EQ(text.substr(text.size() - line.size()), line);
}

TEST_F(SessionFault, OnlyTheLatestLogsAreKept)
{
    std::vector<ULONG> ids;
    for (int i = 0; i < 12; ++i) {
        ULONG id = startTool("flood 80");
        ASSERT_NE(id, 0u) << lastError();
        // Reading each end before the next start makes the sessions finish in the order of their
        // ids.
        ASSERT_EQ(readElement().rc, NO_ERROR);
        ids.push_back(id);
    }
    std::set<std::string> logs;
    for (const auto& entry : fs::directory_iterator(dir_ + "/os2"))
        if (entry.path().extension() == ".log")
            logs.insert(entry.path().string());
    std::set<std::string> latest;
    // With 12 ids the loop runs from index 4 to 11, so the logs of the first four sessions must be
    // gone.
    for (size_t i = ids.size() - 8; i < ids.size(); ++i)
        latest.insert(log(ids[i]));
    EXPECT_EQ(logs, latest);
}

TEST_F(SessionFault, TheLogOfAToolStillRunningIsKept)
{
    Gate gate(file("release"));
    ULONG running = start("wait " + gate.path() + " 0");
    ASSERT_NE(running, 0u) << lastError();
    // Ten further logs are more than the eight kept, so the first one, being the oldest, would go
    // if age alone decided.
    for (int i = 0; i < 10; ++i) {
        ASSERT_NE(startTool("flood 80"), 0u) << lastError();
        // The first session is still held by its gate, so each end read here belongs to the tool
        // just started.
        ASSERT_EQ(readElement().rc, NO_ERROR);
    }
    EXPECT_TRUE(fs::exists(log(running)));
    gate.open();
    Element element = readElement();
    ASSERT_EQ(element.rc, NO_ERROR);
    EXPECT_EQ(element.id, running);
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
    // The session's program is a direct child of the helper, so its parent is the process to kill.
    // It must be looked up while both live.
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
    // Once its end has been delivered the id is forgotten, so stopping it again finds no session.
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), ERROR_SMG_SESSION_NOT_FOUND);
    // The grandchild has a process group of its own and survives the helper, so the test has to
    // end it.
    kill(grandchild, SIGKILL);
}

TEST_F(SessionFault, TextToolRunsWithoutAWindowWhenTheTerminalIsMissing)
{
    // A display is named, but no terminal program can open a window on it.
    setenv("DISPLAY", ":7319", 1);
    setenv("OS2_TERMINAL", "varek-no-such-terminal", 1);
    ULONG id = startTool("flood 80");
    // The terminal is chosen during the start, so the variables can go as soon as it returns.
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
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        unsetenv("DISPLAY");
    }

    // Creating a queue needs the runtime directory, so the code returned tells how the platform
    // fared with it.
    static APIRET createQueue(HQUEUE& queue)
    {
        return DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\FAULTS\\RUNTIME.QUE");
    }

    // A session that ends with the code given tells its end to the queue.
    static void expectEnd(HQUEUE queue, int code)
    {
        std::string probe = fs::read_symlink("/proc/self/exe").parent_path() / "ses_probe";
        char name[] = "\\QUEUES\\FAULTS\\RUNTIME.QUE";
        std::string inputs = "exit " + std::to_string(code);
        STARTDATA data {};
        data.Length = 30;
        data.Related = SSF_RELATED_CHILD;
        data.PgmName = probe.data();
        data.PgmInputs = reinterpret_cast<PBYTE>(inputs.data());
        data.TermQ = reinterpret_cast<PBYTE>(name);
        ULONG id = 0;
        PID pid = 0;
        ASSERT_EQ(DosStartSession(&data, &id, &pid), NO_ERROR);
        REQUESTDATA request {};
        ULONG length = 0;
        PVOID element = nullptr;
        BYTE priority = 0;
        ASSERT_EQ(DosReadQueue(queue, &request, &length, &element, 0, DCWW_WAIT, &priority, 0), NO_ERROR);
        ASSERT_EQ(length, 4u);
        EXPECT_EQ(static_cast<USHORT*>(element)[0], id);
        EXPECT_EQ(static_cast<USHORT*>(element)[1], code);
        DosFreeMem(element);
    }

    support::ScratchDir scratch_ { "varek-runtime-fault" };
    const std::string dir_ = scratch_.path().string();
};

TEST_F(RuntimeDirectoryFault, MissingDirectoryIsCreatedPrivate)
{
    HQUEUE queue = 0;
    ASSERT_EQ(createQueue(queue), NO_ERROR);
    DosCloseQueue(queue);
    struct stat st;
    ASSERT_EQ(lstat((dir_ + "/os2").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask takes in the setuid, setgid and sticky bits too, so nothing beyond 0700 may be set.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(RuntimeDirectoryFault, RemovedBaseDirectoryFallsBackAndEveryJobStillEnds)
{
    // XDG_RUNTIME_DIR itself goes away while the shell runs: the queue made
    // before keeps taking ends, and the next starts work in the fallback.
    std::string run = dir_ + "/run";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    setenv("XDG_STATE_HOME", (dir_ + "/state").c_str(), 1);
    HQUEUE queue = 0;
    ASSERT_EQ(createQueue(queue), NO_ERROR);
    fs::remove_all(run);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(expectEnd(queue, 5 + round));
    }
    DosCloseQueue(queue);
    HQUEUE fallback = 0;
    EXPECT_EQ(createQueue(fallback), NO_ERROR);
    EXPECT_TRUE(fs::exists(dir_ + "/state/os2/QUEUES/FAULTS/RUNTIME.QUE"));
    DosCloseQueue(fallback);
    unsetenv("XDG_STATE_HOME");
    EXPECT_FALSE(fs::exists(run));
}

TEST_F(RuntimeDirectoryFault, PathTooLongForASocketNameStillCarriesEnds)
{
    std::string deep = dir_;
    while (deep.size() < 160)
        deep += "/a-rather-long-directory-name";
    fs::create_directories(deep);
    setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    HQUEUE queue = 0;
    ASSERT_EQ(createQueue(queue), NO_ERROR);

    ASSERT_NO_FATAL_FAILURE(expectEnd(queue, 4));
    DosCloseQueue(queue);
    EXPECT_FALSE(fs::exists(deep + "/os2/QUEUES/FAULTS/RUNTIME.QUE"));
}

TEST_F(RuntimeDirectoryFault, WithoutXdgRuntimeDirTheDirectoryIsInTheUsersHome)
{
    // Another user could have made a directory in the shared /tmp first.
    std::string home = dir_ + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    // Copied into a string, because the pointer from getenv need not survive the setenv below.
    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_STATE_HOME");
    setenv("HOME", home.c_str(), 1);
    HQUEUE queue = 0;
    APIRET rc = createQueue(queue);
    struct stat st;
    // Looked up while the queue is still open, and only stored: the assertions wait until HOME is
    // restored, since a failing ASSERT returns at once and would leave it changed for later tests.
    bool there = lstat((home + "/.local/state/os2/QUEUES/FAULTS/RUNTIME.QUE").c_str(), &st) == 0;
    struct stat dir;
    int dirRc = lstat((home + "/.local/state/os2").c_str(), &dir);
    if (rc == NO_ERROR)
        DosCloseQueue(queue);

    // XDG_STATE_HOME, when set, is where it goes.
    std::string state = dir_ + "/state";
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    APIRET stateRc = createQueue(queue);
    bool inState = fs::exists(state + "/os2/QUEUES/FAULTS/RUNTIME.QUE");
    if (stateRc == NO_ERROR)
        DosCloseQueue(queue);
    unsetenv("XDG_STATE_HOME");
    setenv("HOME", savedHome.c_str(), 1);

    ASSERT_EQ(rc, NO_ERROR);
    EXPECT_TRUE(there);
    ASSERT_EQ(dirRc, 0);
    EXPECT_TRUE(S_ISDIR(dir.st_mode));
    EXPECT_EQ(dir.st_mode & 07777, 0700u);
    EXPECT_EQ(stateRc, NO_ERROR);
    EXPECT_TRUE(inState);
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
        // Only root's variant is a fresh directory; the link leads to /var/tmp, which may hold
        // files of others.
        EXPECT_TRUE(fs::is_empty(runtime));
    }
}

} // namespace
