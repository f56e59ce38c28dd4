// SPDX-License-Identifier: GPL-2.0-or-later
// The real program under X11 with the stand-in previewer and a stand-in TeX
// (which runs until the test releases it and ends with a chosen code): the
// previewer is minimized while TeX runs and restored after, takes the new DVI
// file by drag and drop after a successful run and not after a failed one,
// and in restart mode is stopped when TeX starts and started again after.
#include "drivepath.h"
#include "e2e/varek.h"
#include "settings/settings.h"
#include "support/scratch.h"
#include "support/wait.h"
#include "x11/desktop.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using e2e::Varek;
using support::Desktop;
using support::waitUntil;
using namespace std::chrono_literals;

namespace {

size_t count(const std::vector<std::string>& lines, const std::string& start)
{
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(start); });
}

class PreviewEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream(dir_ / "PAPER.TEX") << "\\bye\n";
        // The stand-in TeX writes no DVI file: the one it would have written is there.
        std::ofstream(dir_ / "PAPER.DVI") << "dvi";
    }
    void TearDown() override { unsetenv("USER_INI"); }

    // The profile the shell reads at start-up, as Save settings writes it.
    void writeProfile(SHORT previewUpdate, SHORT previewMinMax)
    {
        fs::path ini = dir_ / "os2.ini";
        setenv("USER_INI", ini.c_str(), 1);
        ProgramSettings programs = {};
        fs::path here = fs::canonical("/proc/self/exe").parent_path();
        std::snprintf(programs.texProgram, CCHTEXT, "%s", drivePath(here / "fake_tool").c_str());
        std::snprintf(programs.texArgs, CCHTEXT, "&plain %%1.TEX");
        std::snprintf(programs.previewerProgram, CCHTEXT, "%s", drivePath(here / "dvipm.exe").c_str());
        std::snprintf(programs.previewerArgs, CCHTEXT, "%%1.DVI");
        OptionSettings options = { 0, 1, 0, previewUpdate, previewMinMax };
        ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", "PROGSETTINGS", &programs, sizeof programs));
        ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", "OPTIONSETTINGS", &options, sizeof options));
    }

    // qtPlatform: the shell's QT_QPA_PLATFORM, which its sessions inherit.
    std::unique_ptr<Varek> start(const Desktop& desktop, int texExit, const std::string& qtPlatform = "xcb")
    {
        return std::make_unique<Varek>(desktop, std::vector<std::string> { drivePath(dir_ / "PAPER.TEX") },
            std::initializer_list<std::pair<std::string, std::string>> {
                { "USER_INI", (dir_ / "os2.ini").string() },
                { "VAREK_TOOL_LOG", (dir_ / "tool.log").string() },
                { "VAREK_TOOL_WAIT", (dir_ / "release").string() },
                { "VAREK_TOOL_EXIT", std::to_string(texExit) },
                { "DVIPM_RECORD", record().string() },
                { "QT_QPA_PLATFORM", qtPlatform },
            });
    }

    // Preview, then a successful TeX run: the previewer is minimized while
    // TeX runs, restored after it and given the new DVI file.
    void minimizedRestoredAndDroppedOn(os2::x11::Desktop& x, Varek& varek)
    {
        unsigned long window = varek.waitForWindow();
        ASSERT_NE(window, 0u);

        varek.key(window, "ctrl+v");
        ASSERT_TRUE(waitUntil([&] { return previewer(x).id != 0; })) << "Preview starts the previewer";
        ASSERT_EQ(recorded().at(0), "start " + (dir_ / "PAPER.DVI").string());
        os2::x11::WindowId viewer = previewer(x).id;

        // The window manager may still be giving the new previewer the focus
        // when the key comes: it is pressed again until the shell has it.
        auto texCommands = [&] { return support::count(varek.trace(), { { "ch", "command" }, { "id", 102 } }); };
        bool pressed = false;
        for (int attempt = 0; attempt < 3 && !pressed; ++attempt) {
            varek.key(window, "ctrl+t");
            pressed = waitUntil([&] { return texCommands() > 0; }, 3s);
        }
        ASSERT_TRUE(pressed) << "the shell did not get the TeX key";
        EXPECT_TRUE(waitUntil([&] { return x.isIconic(viewer); })) << "minimized while TeX runs";
        std::ofstream(dir_ / "release");
        EXPECT_TRUE(waitUntil([&] { return !x.isIconic(viewer); })) << "restored when TeX has ended";

        std::string drop = "drop file://" + (dir_ / "PAPER.DVI").string();
        EXPECT_TRUE(waitUntil([&] { return recorded().size() == 2; }));
        EXPECT_EQ(recorded().back(), drop) << "the previewer got the new DVI file";
        EXPECT_TRUE(varek.waitForTrace({ { "ch", "drop" }, { "op", "answer" }, { "result", "finished" } }));
        EXPECT_TRUE(varek.waitForTrace({ { "ch", "drop" }, { "op", "free" }, { "ok", true } }))
            << "DM_ENDCONVERSATION frees the DRAGINFO";
        EXPECT_TRUE(varek.waitForTrace({ { "ch", "window" }, { "id", 114 }, { "text", "x" } }));
    }

    fs::path record() const { return dir_ / "record"; }
    std::vector<std::string> recorded() const
    {
        std::vector<std::string> lines;
        std::ifstream in(record());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The previewer's window on the display, 0 while there is none.
    static os2::x11::ClientWindow previewer(os2::x11::Desktop& desktop)
    {
        for (const auto& w : desktop.clientWindows())
            if (w.title.starts_with("dvipm - "))
                return w;
        return { 0, "", 0 };
    }

    support::ScratchDir dir_ { "varek-preview-e2e" };
};

TEST_F(PreviewEndToEnd, DragAndDropModeWithMinMax)
{
    writeProfile(1, 1);
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    auto x = os2::x11::Desktop::connect(desktop.display().c_str());
    ASSERT_TRUE(x);
    auto varek = start(desktop, 0);
    minimizedRestoredAndDroppedOn(*x, *varek);

    // A failed run restores the previewer too, but drops nothing.
    fs::remove(dir_ / "release");
    varek.reset();
    varek = start(desktop, 2);
    unsigned long window = varek->waitForWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitUntil([&] { return previewer(*x).id != 0; })) << "the previewer runs on";
    kill(static_cast<pid_t>(previewer(*x).pid), SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return previewer(*x).id == 0; }));
    fs::remove(record());

    varek->key(window, "ctrl+v");
    ASSERT_TRUE(waitUntil([&] { return previewer(*x).id != 0; }));
    os2::x11::WindowId viewer = previewer(*x).id;
    varek->key(window, "ctrl+t");
    EXPECT_TRUE(waitUntil([&] { return x->isIconic(viewer); }));
    std::ofstream(dir_ / "release");
    EXPECT_TRUE(waitUntil([&] { return !x->isIconic(viewer); })) << "restored after a failed run";
    varek->answerBox(window);
    EXPECT_TRUE(varek->waitForEvent([](const support::TraceEvent& e) {
        return e.has({ { "ch", "msgbox" } }) && e.mentions("text", "TeX-process:");
    }));
    // Ctrl+X, a radio button, goes through the shell's queue after anything
    // the end of TeX posted: once it is handled, a drop would have been.
    varek->key(window, "ctrl+x");
    EXPECT_TRUE(varek->waitForTrace({ { "ch", "command" }, { "id", 108 }, { "source", "accelerator" } }));
    EXPECT_EQ(support::count(varek->trace(), { { "ch", "drop" }, { "op", "post" } }), 0u)
        << "no drop after a failed run";
    EXPECT_EQ(recorded().size(), 1u);

    kill(static_cast<pid_t>(previewer(*x).pid), SIGTERM);
}

// On a Wayland desktop the shell puts itself on XWayland, even when asked
// for Wayland, and starts its sessions with the toolkits' X11 back ends:
// the coupling works as on X11.
TEST_F(PreviewEndToEnd, DragAndDropModeWithMinMaxOnWayland)
{
    writeProfile(1, 1);
    Desktop desktop(Desktop::WindowManager::mutter);
    ASSERT_FALSE(desktop.display().empty());
    for (const std::string& setting : desktop.environment())
        if (setting.starts_with("XAUTHORITY="))
            setenv("XAUTHORITY", setting.substr(setting.find('=') + 1).c_str(), 1);
    auto x = os2::x11::Desktop::connect(desktop.display().c_str());
    ASSERT_TRUE(x);
    auto varek = start(desktop, 0, "wayland");
    minimizedRestoredAndDroppedOn(*x, *varek);

    std::ifstream environ("/proc/" + std::to_string(previewer(*x).pid) + "/environ");
    std::set<std::string> settings;
    for (std::string setting; std::getline(environ, setting, '\0');)
        settings.insert(setting);
    for (const char* backend : { "QT_QPA_PLATFORM=xcb", "GDK_BACKEND=x11", "SDL_VIDEODRIVER=x11" })
        EXPECT_TRUE(settings.contains(backend)) << backend;
    kill(static_cast<pid_t>(previewer(*x).pid), SIGTERM);
}

TEST_F(PreviewEndToEnd, RestartMode)
{
    writeProfile(2, 0);
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    auto x = os2::x11::Desktop::connect(desktop.display().c_str());
    ASSERT_TRUE(x);
    auto varek = start(desktop, 0);
    unsigned long window = varek->waitForWindow();
    ASSERT_NE(window, 0u);

    varek->key(window, "ctrl+v");
    ASSERT_TRUE(waitUntil([&] { return previewer(*x).id != 0; }));
    long first = previewer(*x).pid;

    varek->key(window, "ctrl+t");
    EXPECT_TRUE(waitUntil([&] { return previewer(*x).id == 0; })) << "TeX's start stops the previewer";
    std::ofstream(dir_ / "release");
    EXPECT_TRUE(waitUntil([&] { return previewer(*x).id != 0; })) << "started again after TeX";
    EXPECT_NE(previewer(*x).pid, first);
    EXPECT_EQ(recorded().size(), 2u);
    EXPECT_EQ(count(recorded(), "start "), 2u);
    auto alarms = varek->trace();
    size_t note = support::count(alarms, { { "ch", "alarm" }, { "type", 1 } });
    size_t warning = support::count(alarms, { { "ch", "alarm" }, { "type", 0 } });
    EXPECT_GE(note, 1u);
    EXPECT_GE(warning, 1u);

    kill(static_cast<pid_t>(previewer(*x).pid), SIGTERM);
}

} // namespace
