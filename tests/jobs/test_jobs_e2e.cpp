// The real program under X11 with a profile that names the stand-in tool as
// TeX: Ctrl+T runs it on the current file, and its status field follows.
#include "drivepath.h"
#include "e2e/desktop.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using e2e::Desktop;
using e2e::Varek;
using namespace std::chrono_literals;

namespace {

// Index of the first trace line at or after `from` that holds every part.
size_t findLine(const std::vector<std::string>& lines, size_t from, std::initializer_list<std::string> parts)
{
    for (size_t i = from; i < lines.size(); ++i) {
        bool all = true;
        for (const std::string& part : parts)
            all = all && lines[i].find(part) != std::string::npos;
        if (all)
            return i;
    }
    return std::string::npos;
}

// Writes a datagram into a queue's socket as any program of the user could.
bool sendDatagram(const fs::path& socketPath, const std::string& bytes)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    bool sent = sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address)
        == static_cast<ssize_t>(bytes.size());
    close(fd);
    return sent;
}

} // namespace

TEST(JobsEndToEnd, ForgedEndsAndARemovedRuntimeDirectoryLeaveTexRunningUntilItEnds)
{
    fs::path dir = fs::path(::testing::TempDir()) / ("varek-jobs-forged-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "PAPER.TEX") << "\\bye\n";
    fs::path ini = dir / "os2.ini";
    fs::path release = dir / "release";
    setenv("USER_INI", ini.c_str(), 1);
    ProgramSettings programs = {};
    std::string tool = drivePath(fs::canonical("/proc/self/exe").parent_path() / "fake_tool");
    std::snprintf(programs.texProgram, CCHTEXT, "%s", tool.c_str());
    std::snprintf(programs.texArgs, CCHTEXT, "&plain %%1.TEX");
    OptionSettings options = { 0, 1, 0, 0, 0 };
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", "PROGSETTINGS", &programs, sizeof programs));
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", "OPTIONSETTINGS", &options, sizeof options));

    {
        Desktop desktop(Desktop::WindowManager::openbox);
        ASSERT_FALSE(desktop.display().empty());
        Varek varek(desktop, { drivePath(dir / "PAPER.TEX") },
            { { "USER_INI", ini.string() }, { "VAREK_TOOL_WAIT", release.string() } });
        unsigned long window = varek.waitForWindow();
        ASSERT_NE(window, 0u);
        varek.key(window, "ctrl+t");
        ASSERT_TRUE(varek.waitForTrace({ "\"ch\":\"window\"", "\"id\":113", "\"text\":\"x\"" }));
        std::vector<std::string> lines = varek.trace();
        size_t started = findLine(lines, 0, { "\"ch\":\"session\"", "\"op\":\"start\"" });
        ASSERT_NE(started, std::string::npos);
        USHORT id = static_cast<USHORT>(std::atoi(lines[started].c_str() + lines[started].find("\"id\":") + 5));

        // Another program says TeX ended well; an empty datagram follows.
        fs::path runtime = varek.home().parent_path() / "runtime" / "os2";
        fs::path socketPath = runtime / "QUEUES" / "VAREK" / ("SES" + std::to_string(varek.pid()) + ".QUE");
        std::string forged(8, '\0');
        std::memcpy(forged.data() + 4, &id, sizeof id);
        ASSERT_TRUE(sendDatagram(socketPath, forged));
        ASSERT_TRUE(sendDatagram(socketPath, ""));
        EXPECT_TRUE(varek.waitForTrace({ "\"ch\":\"queue\"", "\"op\":\"drop\"", "\"bytes\":0" }));
        // A clean-up removes the runtime directory while TeX runs.
        fs::remove_all(runtime);

        std::ofstream(release) << "go\n";
        EXPECT_TRUE(varek.waitForTrace({ "\"ch\":\"session\"", "\"op\":\"end\"", "\"result\":0" }));
        bool ended = false;
        for (auto deadline = std::chrono::steady_clock::now() + 20s;
             !ended && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms))
            ended = findLine(varek.trace(), started, { "\"ch\":\"window\"", "\"id\":113", "\"text\":\"-\"" })
                != std::string::npos;
        EXPECT_TRUE(ended) << "field 113 shows - when TeX has ended";
        lines = varek.trace();
        size_t end = findLine(lines, started, { "\"ch\":\"session\"", "\"op\":\"end\"" });
        size_t mark = findLine(lines, started, { "\"ch\":\"window\"", "\"id\":113", "\"text\":\"-\"" });
        EXPECT_LT(end, mark) << "the forged end marked TeX as ended";

        varek.key(window, "F3");
        EXPECT_EQ(varek.waitForExit(), 0);
    }
    unsetenv("USER_INI");
    fs::remove_all(dir);
}

TEST(JobsEndToEnd, CtrlTRunsTexOnTheCurrentFileAndTheMarkFollows)
{
    fs::path dir = fs::path(::testing::TempDir()) / ("varek-jobs-e2e-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "PAPER.TEX") << "\\bye\n";
    fs::path log = dir / "tool.log";
    fs::path ini = dir / "os2.ini";

    // The profile the shell reads at start-up, written as Save settings would.
    setenv("USER_INI", ini.c_str(), 1);
    ProgramSettings programs = {};
    std::string tool = drivePath(fs::canonical("/proc/self/exe").parent_path() / "fake_tool");
    std::snprintf(programs.texProgram, CCHTEXT, "%s", tool.c_str());
    std::snprintf(programs.texArgs, CCHTEXT, "&plain %%1.TEX");
    OptionSettings options = { 0, 1, 0, 0, 0 };
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", "PROGSETTINGS", &programs, sizeof programs));
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", "OPTIONSETTINGS", &options, sizeof options));

    {
        Desktop desktop(Desktop::WindowManager::openbox);
        ASSERT_FALSE(desktop.display().empty());
        Varek varek(desktop, { drivePath(dir / "PAPER.TEX") },
            { { "USER_INI", ini.string() }, { "VAREK_TOOL_LOG", log.string() } });
        unsigned long window = varek.waitForWindow();
        ASSERT_NE(window, 0u);
        varek.key(window, "ctrl+t");
        ASSERT_TRUE(varek.waitForTrace({ "\"ch\":\"window\"", "\"id\":113", "\"text\":\"x\"" }));
        bool ended = false;
        for (auto deadline = std::chrono::steady_clock::now() + 20s;
             !ended && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
            auto lines = varek.trace();
            size_t running = findLine(lines, 0, { "\"ch\":\"window\"", "\"id\":113", "\"text\":\"x\"" });
            ended = findLine(lines, running, { "\"ch\":\"window\"", "\"id\":113", "\"text\":\"-\"" })
                != std::string::npos;
        }
        EXPECT_TRUE(ended) << "field 113 shows - again when TeX has ended";

        std::ifstream in(log);
        std::string line;
        ASSERT_TRUE(std::getline(in, line)) << "the tool ran";
        EXPECT_EQ(line.substr(line.find('\t')), "\t&plain\t" + (dir / "PAPER.TEX").string());

        varek.key(window, "F3");
        EXPECT_EQ(varek.waitForExit(), 0);
    }
    unsetenv("USER_INI");
    fs::remove_all(dir);
}
