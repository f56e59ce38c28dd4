// SPDX-License-Identifier: GPL-2.0-or-later
// Sessions started through the helper, with the probe as their program: their
// ends in the termination queue, stops, arguments, what they inherit.
#include "base/processwide.h"
#include "base/procstat.h"
#include "ses/sessiontest.h"
#include "support/wait.h"

#include "dos/drives.h"
#include "ses/sessions.h"
#include "trace/trace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace testing_ses;

namespace {

// One way for the probe to end: its parameter string, and the result expected in the second word
// of the termination element.
struct EndCase {
    const char* inputs;
    USHORT result;
};

// The test listing shows a case by this, not by its bytes.
void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.inputs;
}

class SessionEnd : public SessionTest, public ::testing::WithParamInterface<EndCase> { };

// The id of a session that has ended, once the platform has seen its end: a
// selection then no longer finds it.
bool waitUntilGone(ULONG id)
{
    // Polling by selection leaves the termination queue alone, so a caller can wait for an end and
    // still find its element unread.
    return support::waitUntil(
        [id] { return DosSelectSession(id) == ERROR_SMG_SESSION_NOT_FOUND; }, std::chrono::seconds(30));
}

// Signal 0 delivers nothing and only tests whether the process exists. A zombie still counts as
// existing until it is reaped, and so does a process that may not be signalled, since that gives
// EPERM and not ESRCH.
bool processGone(pid_t pid)
{
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// Gives 0 for a process that has gone. Callers must check the result before they signal it,
// because kill with 0 would reach the test's own process group.
pid_t parentOf(pid_t pid)
{
    std::optional<os2::ProcessStat> stat = os2::processStat(pid);
    return stat ? stat->parent : 0;
}

} // namespace

// An exit code arrives as it is, so "exit 42" gives 42. SIGHUP, SIGINT, SIGTERM and SIGKILL all
// give 2, and the other signals tried here give 0x8000 plus their number, so "raise 11" gives
// 0x800B.
TEST_P(SessionEnd, ElementCarriesTheIdAndTheMappedResult)
{
    ULONG id = start(GetParam().inputs);
    ASSERT_NE(id, 0u) << lastError();
    Element element = readElement();
    ASSERT_EQ(element.rc, NO_ERROR);
    EXPECT_EQ(element.length, 4u);
    EXPECT_EQ(element.id, id);
    EXPECT_EQ(element.result, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Results, SessionEnd,
    ::testing::Values(EndCase { "exit 0", 0 }, EndCase { "exit 1", 1 }, EndCase { "exit 42", 42 },
        EndCase { "exit 255", 255 }, EndCase { "raise 1", 2 }, // SIGHUP
        EndCase { "raise 2", 2 }, // SIGINT
        EndCase { "raise 15", 2 }, // SIGTERM
        EndCase { "raise 9", 2 }, // SIGKILL
        EndCase { "raise 10", 0x8000 + 10 }, // SIGUSR1
        EndCase { "raise 11", 0x8000 + 11 }), // SIGSEGV
    [](const auto& info) {
        // GoogleTest allows no blanks in a test's name, so "exit 42" is listed as exit_42.
        std::string name = info.param.inputs;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(SessionTest, StartReturnsTheProgramsProcessId)
{
    // This test needs the process id, which start() drops, so it calls DosStartSession itself. The
    // session is then not in started_, and the test has to stop it.
    STARTDATA data = startData(probe_.c_str(), "sleep");
    ULONG id = 0;
    PID pid = 0;
    ASSERT_EQ(DosStartSession(&data, &id, &pid), NO_ERROR);
    char exe[4096];
    ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    // The link must name the probe itself. This shows that the id returned is the program's and
    // not that of the helper, and that the program is already running when the call returns.
    EXPECT_EQ(std::string(exe, n), probe_);
    ASSERT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), NO_ERROR);
    EXPECT_EQ(readElement().id, id);
}

TEST_F(SessionTest, ProgramThatCannotRunStartsNothing)
{
    std::string plain = file("plain.txt");
    std::ofstream(plain) << "not a program\n";
    chmod(plain.c_str(), 0644);
    std::string garbage = file("garbage");
    std::ofstream(garbage) << "neither ELF nor script\n";
    chmod(garbage.c_str(), 0755);
    std::string noExec = file("noexec");
    std::ofstream(noExec) << "#!/bin/sh\n";
    chmod(noExec.c_str(), 0644);
    // The content counts before the permissions: plain.txt and noexec both have mode 0644, but
    // only the one that begins with "#!" is refused for access, while the other is no program at
    // all. The garbage file shows that the execute bit alone does not help.
    struct Case {
        std::string program;
        APIRET rc;
    } cases[] = {
        { file("missing"), ERROR_FILE_NOT_FOUND },
        { plain + "/below", ERROR_PATH_NOT_FOUND },
        { plain, ERROR_INVALID_EXE_SIGNATURE },
        { garbage, ERROR_INVALID_EXE_SIGNATURE },
        { noExec, ERROR_ACCESS_DENIED },
        { dir_, ERROR_ACCESS_DENIED },
        { "", ERROR_FILE_NOT_FOUND },
    };
    for (const Case& c : cases) {
        STARTDATA data = startData(c.program.c_str(), "exit 0");
        ULONG id = 0;
        EXPECT_EQ(startData(data, id), c.rc) << c.program;
    }
    // Nothing of the failed starts reaches the queue: the first element is
    // that of the next session.
    ULONG id = start("exit 3");
    ASSERT_NE(id, 0u);
    Element element = readElement();
    EXPECT_EQ(element.id, id);
    EXPECT_EQ(element.result, 3);
}

TEST_F(SessionTest, BadStartDataIsRefused)
{
    ULONG id = 0;
    PID pid = 0;
    EXPECT_EQ(DosStartSession(nullptr, &id, &pid), ERROR_INVALID_PARAMETER);
    STARTDATA data = startData(probe_.c_str(), "exit 0");
    EXPECT_EQ(DosStartSession(&data, nullptr, &pid), ERROR_INVALID_PARAMETER);
    data.TraceOpt = 1;
    EXPECT_EQ(DosStartSession(&data, &id, &pid), ERROR_INVALID_PARAMETER);
    // The data is built anew because the TraceOpt of 1 set above would be refused by itself and
    // hide the case of the missing program name.
    data = startData(probe_.c_str(), "exit 0");
    data.PgmName = nullptr;
    EXPECT_EQ(DosStartSession(&data, &id, &pid), ERROR_INVALID_PARAMETER);
}

TEST_F(SessionTest, ArgumentsAreSplitWithoutAShell)
{
    std::string out = file("args.txt");
    // The first word after "args" is the file the probe writes, and the rest come back one to a
    // line. The empty quotes give an empty line, a"b c"d joins to "ab cd", and the shell's special
    // characters stay as they are.
    std::string inputs = "args " + out + " plain \"two words\"\ttab \"\" a\"b c\"d $HOME;`x`|*";
    ASSERT_NE(start(inputs), 0u) << lastError();
    EXPECT_EQ(waitForFile(out), "plain\ntwo words\ntab\n\nab cd\n$HOME;`x`|*\n");
    EXPECT_EQ(readElement().result, 0);
}

TEST_F(SessionTest, DrivePathsBecomeLinuxPaths)
{
    std::string programs = probe_.substr(0, probe_.rfind('/'));
    mkdir(file("sub").c_str(), 0700);
    mkdir(file("my docs").c_str(), 0700);
    // The drive table follows the variable only after reconfigure(), so the two go together, here
    // and again at the end, where later tests in this process get the default drives back.
    setenv("OS2_DRIVES", ("C=/,P=" + programs + ",T=" + dir_).c_str(), 1);
    os2::processWide<os2::dos::Drives>().reconfigure();
    // T:\Sub finds the existing "sub" whatever its case, while Paper.tex and OUT.TXT do not exist
    // yet and keep the case given. X: has no mapping, so that argument passes through unchanged,
    // and the bare C: becomes "/".
    std::string inputs
        = "args T:\\OUT.TXT T:\\Sub\\Paper.tex t:/SUB/x.dvi \"T:\\My Docs\\A.TEX\" X:\\unmapped &plain C:";
    STARTDATA data = startData("P:\\SES_PROBE", inputs.c_str());
    ULONG id = 0;
    ASSERT_EQ(startData(data, id), NO_ERROR);
    EXPECT_EQ(waitForFile(file("OUT.TXT")),
        dir_ + "/sub/Paper.tex\n" + dir_ + "/sub/x.dvi\n" + dir_ + "/my docs/A.TEX\nX:\\unmapped\n&plain\n/\n");
    EXPECT_EQ(readElement().id, id);
    unsetenv("OS2_DRIVES");
    os2::processWide<os2::dos::Drives>().reconfigure();
}

TEST_F(SessionTest, SessionInheritsTheWorkingDirectoryAndTheEnvironment)
{
    std::string out = file("env.txt");
    std::string work = file("work");
    mkdir(work.c_str(), 0700);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The session takes the directory that is current when it starts, so the change surrounds the
    // start alone. It is undone before the id is checked, so that a failed start does not leave
    // later tests in the wrong directory.
    ASSERT_EQ(chdir(work.c_str()), 0);
    setenv("VAREK_SESSION_TEST", "inherited value", 1);
    ULONG id = start("env " + out + " VAREK_SESSION_TEST");
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_NE(id, 0u) << lastError();
    EXPECT_EQ(waitForFile(out), work + "\ninherited value\n");
    EXPECT_EQ(readElement().result, 0);
}

TEST_F(SessionTest, NoDescriptorOfTheShellReachesTheProgram)
{
    // A descriptor the shell opened without close-on-exec, and the queue's own.
    int leaky = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 0);
    std::string out = file("fds.txt");
    ASSERT_NE(start("fds " + out), 0u) << lastError();
    // Only standard input, output and error may be open in the program. The extra descriptor stays
    // open in the shell until the end, so it was there to be inherited when the session started.
    EXPECT_EQ(waitForFile(out), "0\n1\n2\n");
    EXPECT_EQ(readElement().result, 0);
    close(leaky);
}

TEST_F(SessionTest, TextProgramWithoutDisplayWritesToALog)
{
    ULONG id = start("print \"hello from the session\"");
    ASSERT_NE(id, 0u) << lastError();
    // The element is read before the log because waitForFile returns as soon as the file exists.
    // Once the program has ended, its text is complete.
    EXPECT_EQ(readElement().result, 0);
    // The log's name joins the shell's process id and the session's id, so two shells with the
    // same session id write to different files.
    std::string log = dir_ + "/os2/session-" + std::to_string(getpid()) + "-" + std::to_string(id) + ".log";
    EXPECT_EQ(waitForFile(log), "hello from the session\nhello from the session\n");
}

TEST_F(SessionTest, TextProgramWithoutTerminalProgramWritesToALog)
{
    // With a display set the session goes past the case of the test above, and it is the missing
    // terminal program that sends the output to the log. Both variables matter only during the
    // start and are removed before any assertion can leave the test.
    setenv("DISPLAY", ":7319", 1);
    setenv("OS2_TERMINAL", "varek-no-such-terminal -e", 1);
    ULONG id = start("print \"no window\"");
    unsetenv("OS2_TERMINAL");
    unsetenv("DISPLAY");
    ASSERT_NE(id, 0u) << lastError();
    EXPECT_EQ(readElement().result, 0);
    std::string log = dir_ + "/os2/session-" + std::to_string(getpid()) + "-" + std::to_string(id) + ".log";
    EXPECT_EQ(waitForFile(log), "no window\nno window\n");
}

TEST_F(SessionTest, StopEndsTheProcessGroupAndTheEndStillArrives)
{
    std::string out = file("child.txt");
    ULONG id = start("fork " + out);
    ASSERT_NE(id, 0u) << lastError();
    // The file holds the process id of the probe's child. If it never comes, atoi gives 0 and the
    // next assertion stops the test before 0 is used as a process id.
    pid_t child = std::atoi(waitForFile(out).c_str());
    ASSERT_GT(child, 0);
    ASSERT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), NO_ERROR);
    Element element = readElement();
    ASSERT_EQ(element.rc, NO_ERROR);
    EXPECT_EQ(element.id, id);
    EXPECT_EQ(element.result, 2);
    // There is no polling here: when the element can be read, the whole process group must already
    // be gone, not only the program.
    EXPECT_TRUE(processGone(child));
}

TEST_F(SessionTest, StopKillsAProgramThatIgnoresTermination)
{
    std::string out = file("pid.txt");
    ULONG id = start("ignoreterm " + out);
    ASSERT_NE(id, 0u) << lastError();
    pid_t program = std::atoi(waitForFile(out).c_str());
    ASSERT_GT(program, 0);
    ASSERT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), NO_ERROR);
    Element element = readElement();
    EXPECT_EQ(element.id, id);
    // The result is 2 although the program ignores the termination signal, because an end by
    // SIGKILL maps to 2 as well.
    EXPECT_EQ(element.result, 2);
    EXPECT_TRUE(processGone(program));
}

TEST_F(SessionTest, EndOfASessionWhoseHelperWasKilledStillArrives)
{
    std::string out = file("child.txt");
    ULONG id = start("fork " + out);
    ASSERT_NE(id, 0u) << lastError();
    pid_t child = std::atoi(waitForFile(out).c_str());
    ASSERT_GT(child, 0);
    // The way up from the child is child, program, helper. It has to be walked while all of them
    // live, since an orphan gets another parent.
    pid_t program = parentOf(child);
    pid_t helper = parentOf(program);
    // An id of 0 would signal the test's own group and 1 is the init process, so both are ruled
    // out before the kill.
    ASSERT_GT(helper, 1);

    ASSERT_EQ(kill(helper, SIGKILL), 0);
    Element element = readElement();
    ASSERT_EQ(element.rc, NO_ERROR);
    EXPECT_EQ(element.id, id);
    EXPECT_EQ(element.result, 2);
    EXPECT_TRUE(waitUntilGone(id));
    // With its helper dead the child's end is not tied to the element, so this waits for it,
    // unlike the test of an ordinary stop.
    EXPECT_TRUE(support::waitUntil([child] { return processGone(child); }, std::chrono::seconds(30)));
}

TEST_F(SessionTest, SessionsStillStartAndEndWhenTheRunningHelperHasGone)
{
    // The program's process id is needed to climb to its helper and to that one's parent, so this
    // calls DosStartSession directly. Sessions started this way are not recorded for TearDown.
    auto startProbe = [this](const std::string& inputs, PID& program) {
        STARTDATA data = startData(probe_.c_str(), inputs.c_str());
        ULONG id = 0;
        EXPECT_EQ(DosStartSession(&data, &id, &program), NO_ERROR);
        return id;
    };
    // The gate is locked from its construction, so the probe started with "wait" cannot finish
    // before open() is called.
    Gate gate(file("release"));
    std::string out = file("running.txt");
    PID program = 0;
    ULONG running = startProbe("wait " + gate.path() + " 0 " + out, program);
    ASSERT_NE(running, 0u);
    pid_t helper = parentOf(program);
    pid_t server = parentOf(helper);
    ASSERT_GT(server, 1);
    // This must hold before the kill below: were the shell itself the helper's parent, the test
    // would kill its own process.
    ASSERT_NE(server, getpid()) << "the session's helper is no child of the shell";
    ASSERT_EQ(kill(server, SIGKILL), 0);
    ASSERT_TRUE(support::waitUntil([server] { return processGone(server); }, std::chrono::seconds(30)));

    // A new session gets a new running helper; the one that ran on ends as
    // it would have.
    PID next = 0;
    ULONG started = startProbe("exit 3", next);
    ASSERT_NE(started, 0u);
    EXPECT_NE(parentOf(parentOf(next)), server);
    gate.open();
    EXPECT_EQ(waitForFile(out), "released\n");
    // The two sessions may end in either order, so the results are kept by id and compared as a
    // map.
    std::map<USHORT, USHORT> results;
    for (int i = 0; i < 2; ++i) {
        Element element = readElement();
        results[element.id] = element.result;
    }
    EXPECT_EQ(results,
        (std::map<USHORT, USHORT> { { static_cast<USHORT>(running), 0 }, { static_cast<USHORT>(started), 3 } }));
}

TEST_F(SessionTest, StopAndSelectFailForSessionsThatAreNotThere)
{
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, 4711), ERROR_SMG_SESSION_NOT_FOUND);
    EXPECT_EQ(DosSelectSession(4711), ERROR_SMG_SESSION_NOT_FOUND);
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, 0), ERROR_SMG_SESSION_NOT_FOUND);
    ULONG id = start("exit 0");
    ASSERT_NE(id, 0u);
    // The session may be over by now, yet the answer must be the invalid parameter. The option is
    // therefore judged before the id is looked up.
    EXPECT_EQ(DosStopSession(1, id), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(readElement().id, id);
    // No waiting is needed here: once the element has been read, the session must already be
    // unknown to both calls.
    EXPECT_EQ(DosSelectSession(id), ERROR_SMG_SESSION_NOT_FOUND);
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), ERROR_SMG_SESSION_NOT_FOUND);
}

TEST_F(SessionTest, RunningSessionWithoutDisplayHasNoWindowToSelect)
{
    ULONG id = start("sleep");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(DosSelectSession(id), ERROR_SMG_NO_TARGET_WINDOW);
    // Id 0 is accepted by a selection, while a stop with id 0 finds no session.
    EXPECT_EQ(DosSelectSession(0), NO_ERROR);
    ASSERT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), NO_ERROR);
    EXPECT_EQ(readElement().id, id);
}

// Without XWayland no program may reach another's window: a session that
// runs in a window of its own is never stopped for it, and the user is told
// once. A text program without a window by design is stopped as anywhere.
TEST_F(SessionTest, WaylandWithoutXWaylandKeepsWindowedSessionsAndSaysSoOnce)
{
    std::string traceFile = file("wayland.jsonl");
    setenv("OS2_DEBUG", "msgbox", 1);
    setenv("OS2_DEBUG_FILE", traceFile.c_str(), 1);
    // The trace settings are taken up only on reconfigure(), so it follows the change of the
    // variables here and again when they are removed below.
    os2::trace::reconfigure();
    setenv("WAYLAND_DISPLAY", "wayland-none", 1);
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);

    // A DOS program has a window of its own; the emulator only waits.
    std::string program = file("VIEW.EXE");
    // The two letters are enough to make this a DOS program. The data's Length is 30, so
    // SessionType is not read and the header decides.
    std::ofstream(program) << "MZ";
    setenv("OS2_DOS", (probe_ + " sleep").c_str(), 1);
    STARTDATA data = startData(program.c_str(), "");
    ULONG windowed = 0;
    ASSERT_EQ(startData(data, windowed), NO_ERROR);
    ULONG windowless = start("sleep");
    ASSERT_NE(windowless, 0u);

    // Selecting the windowed session succeeds both times although nothing can be brought forward.
    // The second call is there to show that the message box is not repeated: the trace must hold
    // one line, not two.
    EXPECT_EQ(DosSelectSession(windowed), NO_ERROR);
    EXPECT_EQ(DosSelectSession(windowed), NO_ERROR);
    EXPECT_EQ(WinQuerySwitchList(hab, nullptr, 0), 0u) << "the switch list holds the shell's own frames only";
    // The session without a window still gets its usual error, even under Wayland.
    EXPECT_EQ(DosSelectSession(windowless), ERROR_SMG_NO_TARGET_WINDOW);
    EXPECT_EQ(DosSelectSession(0), NO_ERROR);

    unsetenv("OS2_DEBUG");
    unsetenv("OS2_DEBUG_FILE");
    os2::trace::reconfigure();
    std::ifstream in(traceFile);
    std::vector<std::string> boxes;
    for (std::string line; std::getline(in, line);)
        boxes.push_back(line);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Wayland without XWayland"), std::string::npos) << boxes[0];

    for (ULONG id : { windowed, windowless })
        ASSERT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), NO_ERROR);
    // The stops may finish in either order and only the number of elements matters, so they are
    // read without a look at their ids.
    for (int i = 0; i < 2; ++i)
        readElement();
    unsetenv("WAYLAND_DISPLAY");
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

TEST_F(SessionTest, IdIsNotReusedWhileItsEndIsPending)
{
    ULONG first = start("exit 5");
    ASSERT_NE(first, 0u);
    // Its end has happened but its element is still unread.
    ASSERT_TRUE(waitUntilGone(first));
    ULONG second = start("exit 6");
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    // Either element may come first, so the pairs of id and result are compared as a set: { first,
    // 5 } and { second, 6 }.
    std::set<std::pair<USHORT, USHORT>> ends;
    for (int i = 0; i < 2; ++i) {
        Element element = readElement();
        ends.insert({ element.id, element.result });
    }
    EXPECT_EQ(ends, (std::set<std::pair<USHORT, USHORT>> { { first, 5 }, { second, 6 } }));
}

TEST_F(SessionTest, FortySessionsEndingTogetherReachFortyWaitingReaders)
{
    constexpr int kSessions = 40;
    Gate gate(file("release"));
    std::set<USHORT> started;
    for (int i = 0; i < kSessions; ++i) {
        ULONG id = start("wait " + gate.path() + " " + std::to_string(i + 1));
        ASSERT_NE(id, 0u) << lastError();
        // The element carries the id in 16 bits, so a larger one would lose its upper part in the
        // comparison at the end.
        ASSERT_LE(id, 0xFFFFu);
        started.insert(static_cast<USHORT>(id));
    }
    ASSERT_EQ(started.size(), static_cast<size_t>(kSessions));

    // All slots exist before the first thread starts and each reader writes only its own, so the
    // vector never moves and needs no lock.
    std::vector<Element> got(kSessions);
    std::vector<std::thread> readers;
    for (int i = 0; i < kSessions; ++i)
        readers.emplace_back([this, &got, i] {
            REQUESTDATA request {};
            ULONG length = 0;
            PVOID data = nullptr;
            BYTE priority;
            got[i].rc = DosReadQueue(queue_, &request, &length, &data, 0, DCWW_WAIT, &priority, 0);
            if (got[i].rc == NO_ERROR) {
                got[i].length = length;
                got[i].id = static_cast<USHORT*>(data)[0];
                got[i].result = static_cast<USHORT*>(data)[1];
                DosFreeMem(data);
            }
        });
    // Every session ends the moment the gate opens.
    gate.open();

    // Watchdog: should elements go missing, closing the queue frees the readers.
    std::thread watchdog;
    // The watchdog polls this flag for up to 60 seconds. It is set only after all the readers have
    // been joined, so while one still hangs the queue gets closed and the joins can return.
    std::atomic<bool> done = false;
    watchdog = std::thread([this, &done] {
        if (!support::waitUntil([&done] { return done.load(); }, std::chrono::seconds(60))) {
            DosCloseQueue(queue_);
        }
    });
    for (std::thread& reader : readers)
        reader.join();
    done = true;
    watchdog.join();

    std::set<USHORT> ended;
    for (const Element& element : got) {
        ASSERT_EQ(element.rc, NO_ERROR);
        EXPECT_EQ(element.length, 4u);
        // A set alone would hide an element delivered twice, so the insertion itself is checked.
        EXPECT_TRUE(ended.insert(element.id).second) << "id " << element.id << " read twice";
    }
    EXPECT_EQ(ended, started);
}

TEST_F(SessionTest, DosProgramsNeedAnEmulator)
{
    std::string program = file("GAME.COM");
    std::ofstream(program) << "MZ";
    unsetenv("OS2_DOS");
    STARTDATA data = startData(program.c_str(), "/C");
    // Length 32 takes in SessionType, which 30 would leave unread, so the type set on the next
    // line counts.
    data.Length = 32;
    data.SessionType = SSF_TYPE_WINDOWEDVDM;
    ULONG id = 0;
    EXPECT_EQ(startData(data, id), ERROR_BAD_FORMAT);

    // The emulator gets the program's path and its arguments.
    std::string out = file("dos.txt");
    setenv("OS2_DOS", (probe_ + " args " + out).c_str(), 1);
    // The same data is used again and only OS2_DOS differs, so the emulator setting alone turns
    // the refusal into a start. The probe stands in as the emulator and lists what it was given:
    // the program's path, then "/C".
    ASSERT_EQ(startData(data, id), NO_ERROR);
    EXPECT_EQ(waitForFile(out), program + "\n/C\n");
    EXPECT_EQ(readElement().id, id);
}

TEST_F(SessionTest, ProgramRunsOnWhenTheShellHasGone)
{
    // The forked shell inherits this descriptor, and both refer to the same lock. Its exit closes
    // only its own copy, so the gate stays shut until the test opens it.
    Gate gate(file("release"));
    std::string out = file("after.txt");
    std::string errors = file("stderr.txt");
    std::string pidFile = file("pid.txt");
    // A shell of its own that starts the session and ends at once, with the
    // queue still open.
    pid_t shell = fork();
    if (shell == 0) {
        int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // What the session's processes write to standard error lands in this file, which is how
        // the test can check that they stayed quiet.
        dup2(err, STDERR_FILENO);
        HQUEUE queue;
        std::string name = "\\QUEUES\\SESTEST\\GONE" + std::to_string(getpid()) + ".QUE";
        std::string inputs = "wait " + gate.path() + " 0 " + out;
        STARTDATA data = startData(probe_.c_str(), inputs.c_str());
        data.TermQ = reinterpret_cast<PBYTE>(name.data());
        ULONG id;
        PID pid;
        if (DosCreateQueue(&queue, QUE_FIFO, name.c_str()) || DosStartSession(&data, &id, &pid))
            _exit(1);
        // The temporary stream is flushed and closed at the end of this statement. That has to
        // happen before _exit, which runs no destructors and so also leaves the fixture's
        // directory and the gate to the parent.
        std::ofstream(pidFile) << pid;
        _exit(0);
    }
    int status;
    ASSERT_EQ(waitpid(shell, &status, 0), shell);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    pid_t program = std::atoi(waitForFile(pidFile).c_str());
    ASSERT_GT(program, 0);
    // The helper is looked up while the program still waits at the gate. After the release the
    // program may be gone, and its parent could no longer be found.
    pid_t helper = parentOf(program);
    ASSERT_GT(helper, 1);

    gate.open();
    EXPECT_EQ(waitForFile(out), "released\n");
    // The helper drops the element for the vanished queue and ends, quietly.
    EXPECT_TRUE(support::waitUntil([helper] { return processGone(helper); }, std::chrono::seconds(30)));
    // The file exists since the forked shell opened it, so this returns at once. It comes after
    // the helper's end, when a late message would already be there.
    EXPECT_EQ(waitForFile(errors), "");
}

TEST_F(SessionTest, StartAndEndAreTraced)
{
    std::string traceFile = file("trace.jsonl");
    setenv("OS2_DEBUG", "session", 1);
    setenv("OS2_DEBUG_FILE", traceFile.c_str(), 1);
    os2::trace::reconfigure();
    std::string work = file("tracework");
    mkdir(work.c_str(), 0700);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(work.c_str()), 0);
    // The quotes around 7 are gone in the traced arguments, and the background start appears as
    // "fg":false.
    ULONG id = start("exit \"7\"", SSF_FGBG_BACK);
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(readElement().result, 7);
    // Tracing is switched off only after the element has been read, so that the line for the end
    // is in the file. The comparison covers the whole file, so a further line in this channel
    // would fail the test.
    unsetenv("OS2_DEBUG");
    unsetenv("OS2_DEBUG_FILE");
    os2::trace::reconfigure();
    std::string n = std::to_string(id);
    EXPECT_EQ(waitForFile(traceFile),
        "{\"ch\":\"session\",\"op\":\"start\",\"id\":" + n + ",\"program\":\"" + probe_
            + "\",\"args\":[\"exit\",\"7\"],\"cwd\":\"" + work
            + "\",\"type\":\"vio\",\"fg\":false}\n{\"ch\":\"session\",\"op\":\"end\","
              "\"id\":"
            + n + ",\"result\":7}\n");
}

TEST_F(SessionTest, ProgramTypeDecidesHowItRuns)
{
    std::string traceFile = file("types.jsonl");
    setenv("OS2_DEBUG", "session", 1);
    setenv("OS2_DEBUG_FILE", traceFile.c_str(), 1);
    os2::trace::reconfigure();
    // This test program links the display's libraries: a PM program, which
    // runs as it is, without a log.
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    // The program starts itself again, with a filter that matches no test, so the second copy
    // lists nothing and ends at once.
    STARTDATA data = startData(self, "--gtest_list_tests --gtest_filter=None");
    ULONG pm = 0;
    ASSERT_EQ(startData(data, pm), NO_ERROR);
    EXPECT_EQ(readElement().id, pm);
    struct stat st;
    std::string log = dir_ + "/os2/session-" + std::to_string(getpid()) + "-" + std::to_string(pm) + ".log";
    // The log must be missing, and this is checked after the program's end, when it could no
    // longer appear.
    EXPECT_NE(stat(log.c_str(), &st), 0);

    // A DOS program by its header goes to the emulator too.
    std::string program = file("TOOL.EXE");
    std::ofstream(program) << "MZ";
    setenv("OS2_DOS", (probe_ + " exit 0").c_str(), 1);
    data = startData(program.c_str(), "");
    ULONG dos = 0;
    ASSERT_EQ(startData(data, dos), NO_ERROR);
    EXPECT_EQ(readElement().id, dos);

    ULONG vio = start("exit 0");
    ASSERT_NE(vio, 0u);
    EXPECT_EQ(readElement().id, vio);
    unsetenv("OS2_DEBUG");
    unsetenv("OS2_DEBUG_FILE");
    os2::trace::reconfigure();

    std::string trace = waitForFile(traceFile);
    for (auto [id, type] : { std::pair { pm, "pm" }, std::pair { dos, "dos" }, std::pair { vio, "vio" } }) {
        // The comma after the number keeps one id from matching the beginning of a longer one,
        // such as 1 in 12.
        std::string start = "\"op\":\"start\",\"id\":" + std::to_string(id) + ",";
        size_t at = trace.find(start);
        ASSERT_NE(at, std::string::npos) << start;
        std::string line = trace.substr(at, trace.find('\n', at) - at);
        EXPECT_NE(line.find(std::string("\"type\":\"") + type + "\""), std::string::npos) << line;
    }
}

TEST_F(SessionTest, NothingIsLeftForTheShellToReap)
{
    std::string out = file("child.txt");
    ULONG forked = start("fork " + out);
    ASSERT_NE(forked, 0u) << lastError();
    ASSERT_FALSE(waitForFile(out).empty());
    ASSERT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, forked), NO_ERROR);
    ULONG ended = start("exit 0");
    ASSERT_NE(ended, 0u);
    std::set<USHORT> ids;
    for (int i = 0; i < 2; ++i)
        ids.insert(readElement().id);
    EXPECT_EQ(ids, (std::set<USHORT> { static_cast<USHORT>(forked), static_cast<USHORT>(ended) }));

    // Helpers leave the shell as soon as they start: no process, let alone a
    // zombie, stays the shell's child.
    std::vector<std::string> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // Entries of /proc that are no processes have no such line, and a process may vanish
        // during the walk; both are skipped. The fields are counted from the last closing
        // parenthesis because a program's name may itself hold blanks and parentheses.
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        std::string state;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent == getpid())
            children.push_back(line);
    }
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(children.empty()) << children.front();
}

TEST_F(SessionTest, LengthSaysWhichFieldsAreRead)
{
    unsetenv("OS2_DOS");
    // The written zero and the one that ends the literal make a block of one string followed by
    // the empty string that closes it.
    char environment[] = "A=1\0";
    struct Case {
        USHORT length;
        APIRET rc;
    } cases[] = {
        { 32, ERROR_BAD_FORMAT }, // SessionType 7 read: a DOS session, and no emulator
        { 30, ERROR_INVALID_PARAMETER }, // Environment read: not supported
        { 28, ERROR_INVALID_PARAMETER }, { 24, NO_ERROR }, // neither read: the probe runs as the text program it is
    };
    for (const Case& c : cases) {
        STARTDATA data = startData(probe_.c_str(), "exit 4");
        data.Length = c.length;
        data.SessionType = SSF_TYPE_WINDOWEDVDM;
        // At length 32 the environment is read too, so it is null there. Otherwise its refusal
        // would come in place of the missing emulator's error.
        data.Environment = reinterpret_cast<PBYTE>(c.length == 32 ? nullptr : environment);
        ULONG id = 0;
        EXPECT_EQ(startData(data, id), c.rc) << c.length;
        if (c.rc == NO_ERROR) {
            Element element = readElement();
            EXPECT_EQ(element.id, id);
            EXPECT_EQ(element.result, 4);
        }
    }
}

TEST_F(SessionTest, SessionsStartFromSeveralThreadsWhileOthersLookThemUp)
{
    constexpr int kThreads = 4, kEach = 5;
    // The sleeper runs through the whole test as the process whose lookup must keep giving the
    // same answer while other sessions come and go.
    STARTDATA sleeping = startData(probe_.c_str(), "sleep");
    ULONG sleeper = 0;
    PID program = 0;
    ASSERT_EQ(DosStartSession(&sleeping, &sleeper, &program), NO_ERROR);

    std::atomic<bool> starting = true;
    std::atomic<int> lookups = 0, wrong = 0;
    std::thread looker([&] {
        while (starting) {
            if (os2::ses::sessionOfProcess(program) != sleeper)
                ++wrong;
            // The shell itself belongs to no session, which the lookup reports as 0.
            if (os2::ses::sessionOfProcess(getpid()) != 0)
                ++wrong;
            ++lookups;
        }
    });
    // Each thread appends only to its own list, so no lock is needed. The threads call
    // DosStartSession directly because the fixture's wrapper would append to the shared started_.
    std::vector<std::vector<ULONG>> ids(kThreads);
    std::vector<std::thread> starters;
    for (int t = 0; t < kThreads; ++t)
        starters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                STARTDATA data = startData(probe_.c_str(), "exit 0");
                ULONG id = 0;
                PID pid = 0;
                if (DosStartSession(&data, &id, &pid) == NO_ERROR)
                    ids[t].push_back(id);
            }
        });
    for (std::thread& starter : starters)
        starter.join();
    // The flag is cleared only after the starters are joined, so the lookups go on as long as
    // sessions are being started.
    starting = false;
    looker.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(lookups, 0);

    std::set<USHORT> startedIds;
    for (const auto& list : ids)
        for (ULONG id : list)
            EXPECT_TRUE(startedIds.insert(static_cast<USHORT>(id)).second) << id;
    ASSERT_EQ(startedIds.size(), static_cast<size_t>(kThreads * kEach));
    std::set<USHORT> ended;
    for (int i = 0; i < kThreads * kEach; ++i)
        ended.insert(readElement().id);
    EXPECT_EQ(ended, startedIds);
    // The sleeper is stopped last, so that its element cannot be among the 20 read above.
    ASSERT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, sleeper), NO_ERROR);
    EXPECT_EQ(readElement().id, sleeper);
}
