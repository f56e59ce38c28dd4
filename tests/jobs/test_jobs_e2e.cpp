// SPDX-License-Identifier: GPL-2.0-or-later
// The real program under X11 with a profile that names the stand-in tool as
// TeX: Ctrl+T runs it on the current file, and its status field follows.
#include "drivepath.h"
#include "e2e/profile.h"
#include "e2e/varek.h"
#include "support/scratch.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;
using e2e::Varek;
using support::Desktop;
using support::waitUntil;
using namespace std::chrono_literals;

namespace {

using support::Fields;
using support::TraceEvent;

// Index of the first event at or after `from` with every one of the fields.
size_t findEvent(const std::vector<TraceEvent>& events, size_t from, Fields wanted)
{
    // A start past the end, npos included, skips the loop and gives npos, so one search's result
    // can be passed straight on as the start of the next.
    for (size_t i = from; i < events.size(); ++i)
        if (events[i].has(wanted))
            return i;
    return std::string::npos;
}

const Fields texRunning = { { "ch", "window" }, { "id", 113 }, { "text", "x" } };
// Matches any moment the field shows "-", so a search for it has to start at or after the start of
// the TeX run.
const Fields texEnded = { { "ch", "window" }, { "id", 113 }, { "text", "-" } };

// PAPER.TEX in a directory of the test's own, and a profile that names the
// stand-in tool as TeX.
class JobsEndToEnd : public ::testing::Test {
protected:
    // The profile must be on disk before a test starts the program, which gets its path through
    // USER_INI.
    void SetUp() override
    {
        std::ofstream(dir_ / "PAPER.TEX") << "\\bye\n";
        ProgramSettings programs = {};
        // The tool is looked up beside the running test binary, so the working directory does not
        // matter.
        std::string tool = drivePath(fs::canonical("/proc/self/exe").parent_path() / "fake_tool");
        std::snprintf(programs.texProgram, CCHTEXT, "%s", tool.c_str());
        // snprintf turns %% into a single %, so the stored template reads "&plain %1.TEX".
        std::snprintf(programs.texArgs, CCHTEXT, "&plain %%1.TEX");
        e2e::writeProfile(ini(), programs, { 0, 1, 0, 0, 0 });
    }
    void TearDown() override { unsetenv("USER_INI"); }

    fs::path ini() const { return dir_ / "os2.ini"; }

    support::ScratchDir dir_ { "varek-jobs-e2e" };
};

// Writes a datagram into a queue's socket as any program of the user could.
bool sendDatagram(const fs::path& socketPath, const std::string& bytes)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // A path longer than sun_path is cut short but still ends in a null.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    // An empty datagram counts as sent when sendto returns 0, while a failure returns -1 and never
    // equals the size.
    bool sent = sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address)
        == static_cast<ssize_t>(bytes.size());
    close(fd);
    return sent;
}

} // namespace

TEST_F(JobsEndToEnd, ForgedEndsAndARemovedRuntimeDirectoryLeaveTexRunningUntilItEnds)
{
    // Only the path is handed over at first; creating the file later is what lets the tool finish.
    fs::path release = dir_ / "release";
    {
        // Declared before the program, so the desktop is destroyed after it.
        Desktop desktop(Desktop::WindowManager::openbox);
        ASSERT_FALSE(desktop.display().empty());
        Varek varek(desktop, { drivePath(dir_ / "PAPER.TEX") },
            { { "USER_INI", ini().string() }, { "VAREK_TOOL_WAIT", release.string() } });
        unsigned long window = varek.waitForWindow();
        ASSERT_NE(window, 0u);
        varek.key(window, "ctrl+t");
        ASSERT_TRUE(varek.waitForTrace(texRunning));
        std::vector<TraceEvent> events = varek.trace();
        size_t started = findEvent(events, 0, { { "ch", "session" }, { "op", "start" } });
        ASSERT_NE(started, std::string::npos);
        USHORT id = static_cast<USHORT>(events[started].number("id"));

        // Another program says TeX ended well; an empty datagram follows.
        fs::path runtime = varek.home().parent_path() / "runtime" / "os2";
        fs::path socketPath = runtime / "QUEUES" / "VAREK" / ("SES" + std::to_string(varek.pid()) + ".QUE");
        // Eight zero bytes with the session id at offset 4 in host byte order: id 5 on a
        // little-endian machine gives 00 00 00 00 05 00 00 00.
        std::string forged(8, '\0');
        std::memcpy(forged.data() + 4, &id, sizeof id);
        ASSERT_TRUE(sendDatagram(socketPath, forged));
        ASSERT_TRUE(sendDatagram(socketPath, ""));
        // Datagrams on a Unix socket keep their order, so the drop of the empty one shows that the
        // forged one ahead of it has been read before the directory goes.
        EXPECT_TRUE(varek.waitForTrace({ { "ch", "queue" }, { "op", "drop" }, { "bytes", 0 } }));
        // A clean-up removes the runtime directory while TeX runs.
        fs::remove_all(runtime);

        // The socket's path is gone by now, so the real end has to be noticed without it.
        std::ofstream(release) << "go\n";
        EXPECT_TRUE(varek.waitForTrace({ { "ch", "session" }, { "op", "end" }, { "result", 0 } }));
        EXPECT_TRUE(waitUntil([&] { return findEvent(varek.trace(), started, texEnded) != std::string::npos; }))
            << "field 113 shows - when TeX has ended";
        // The earlier copy was taken before TeX ended and lacks these events.
        events = varek.trace();
        size_t end = findEvent(events, started, { { "ch", "session" }, { "op", "end" } });
        size_t mark = findEvent(events, started, texEnded);
        // With the end at 40 and the mark at 41 this holds; a mark at 25, set by the forged
        // message, fails. A missing end is npos and fails too.
        EXPECT_LT(end, mark) << "the forged end marked TeX as ended";

        varek.key(window, "F3");
        EXPECT_EQ(varek.waitForExit(), 0);
    }
}

TEST_F(JobsEndToEnd, CtrlTRunsTexOnTheCurrentFileAndTheMarkFollows)
{
    fs::path log = dir_ / "tool.log";
    {
        Desktop desktop(Desktop::WindowManager::openbox);
        ASSERT_FALSE(desktop.display().empty());
        Varek varek(desktop, { drivePath(dir_ / "PAPER.TEX") },
            { { "USER_INI", ini().string() }, { "VAREK_TOOL_LOG", log.string() } });
        unsigned long window = varek.waitForWindow();
        ASSERT_NE(window, 0u);
        varek.key(window, "ctrl+t");
        ASSERT_TRUE(varek.waitForTrace(texRunning));
        EXPECT_TRUE(waitUntil([&] {
            std::vector<TraceEvent> events = varek.trace();
            // Starting from the "x" skips a "-" shown earlier: with "-" at 3, "x" at 8 and "-" at
            // 15, the result is 15.
            return findEvent(events, findEvent(events, 0, texRunning), texEnded) != std::string::npos;
        })) << "field 113 shows - again when TeX has ended";

        std::ifstream in(log);
        std::string line;
        ASSERT_TRUE(std::getline(in, line)) << "the tool ran";
        // Whatever precedes the first tab is left out of the comparison. The rest shows the
        // template split into two arguments, with %1 replaced by the file's path without its
        // extension.
        EXPECT_EQ(line.substr(line.find('\t')), "\t&plain\t" + (dir_ / "PAPER.TEX").string());

        varek.key(window, "F3");
        EXPECT_EQ(varek.waitForExit(), 0);
    }
}
