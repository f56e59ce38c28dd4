// The real program under X11 with a profile that names the stand-in tool as
// TeX: Ctrl+T runs it on the current file, and its status field follows.
#include "drivepath.h"
#include "e2e/desktop.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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

} // namespace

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
        for (auto deadline = std::chrono::steady_clock::now() + 20s; !ended && std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(50ms)) {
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
