// SPDX-License-Identifier: GPL-2.0-or-later
// The real program under X11: the first start places the window by the
// default rule, Save settings keeps where the user moved it, and the next
// start brings it back there.
#include "e2e/varek.h"
#include "support/scratch.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using e2e::Varek;
using support::Desktop;
using namespace std::chrono_literals;

namespace {

// A field that the tool's output does not mention stays 0, so a window that is already gone reads
// as place 0,0 with no size.
struct Geometry {
    long x = 0, y = 0, width = 0, height = 0;
};

// Runs xdotool anew on each call and picks the four values out of its NAME=value lines; other
// names are ignored, and their order does not matter.
Geometry geometryOf(const Desktop& desktop, unsigned long window)
{
    Geometry g;
    std::istringstream lines(desktop.run({ "xdotool", "getwindowgeometry", "--shell", std::to_string(window) }));
    for (std::string line; std::getline(lines, line);) {
        // For the line "X=40" eq is 1, so the name is "X" and the number is read from offset 2.
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string name = line.substr(0, eq);
        long value = std::atol(line.c_str() + eq + 1);
        if (name == "X")
            g.x = value;
        else if (name == "Y")
            g.y = value;
        else if (name == "WIDTH")
            g.width = value;
        else if (name == "HEIGHT")
            g.height = value;
    }
    return g;
}

// xdotool prints one decimal window id per line. No match gives an empty list, which callers that
// poll take as "not yet". Blank lines are left out because std::stoul throws on an empty string.
std::vector<unsigned long> visibleWindows(const Desktop& desktop, const Varek& varek)
{
    std::vector<unsigned long> windows;
    std::istringstream lines(
        desktop.run({ "xdotool", "search", "--onlyvisible", "--pid", std::to_string(varek.pid()) }));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            windows.push_back(std::stoul(line));
    return windows;
}

// A visible window of the program other than the known ones: an open menu
// or a message box. A menu just closed may still show for a moment.
unsigned long waitForOtherWindow(const Desktop& desktop, const Varek& varek, std::vector<unsigned long> known)
{
    // 0 can stand for "none yet" because no X window has the id 0.
    unsigned long other = 0;
    support::waitUntil([&] {
        // The test for 0 keeps the first unknown window, even when the same search lists several.
        for (unsigned long window : visibleWindows(desktop, varek))
            if (other == 0 && std::find(known.begin(), known.end(), window) == known.end())
                other = window;
        return other != 0;
    });
    // ADD_FAILURE marks the test as failed but does not stop it, so the caller still has to check
    // for 0 before sending keys to the window.
    if (other == 0)
        ADD_FAILURE() << "no second window";
    return other;
}

// A move is only a request to the X server, so the new place is polled for instead of being read
// once.
bool waitForPosition(const Desktop& desktop, unsigned long window, long x, long y)
{
    return support::waitUntil([&] {
        Geometry g = geometryOf(desktop, window);
        return g.x == x && g.y == y;
    });
}

// A drive C: of its own, with the program started in C:\WORK.
class Workplace {
public:
    // The current directory belongs to the whole process, so the old one is remembered before the
    // change and has to be put back.
    Workplace()
    {
        fs::create_directories(root_ / "c/WORK");
        start_ = fs::current_path();
        fs::current_path(root_ / "c/WORK");
    }
    // The destructor's body runs before the members are destroyed, so the process has left the
    // scratch directory by the time scratch_ goes.
    ~Workplace() { fs::current_path(start_); }
    std::string drives() const { return "C=" + (root_ / "c").string(); }
    // The profile lies beside the drive's directory, not inside it.
    std::string profile() const { return (root_ / "os2.ini").string(); }

private:
    // Members are initialised in the order of their declaration: scratch_ has to stay before
    // root_, which takes its path from it.
    support::ScratchDir scratch_ { "varek-e2e-settings" };
    const fs::path root_ = scratch_.path();
    fs::path start_;
};

} // namespace

TEST(EndToEnd, WindowComesBackWhereItWasSaved)
{
    // Without a window manager the X window's place is the frame's own.
    Desktop desktop;
    ASSERT_FALSE(desktop.display().empty());
    // This outlives both program runs below, so the second one finds the profile that the first
    // one wrote.
    Workplace place;
    const auto size = desktop.run({ "xdotool", "getdisplaygeometry" });
    // The tool prints width and height with a space between them; if it prints nothing usable, the
    // width stays 0 and the assertion stops the test.
    long screenWidth = 0, screenHeight = 0;
    std::istringstream(size) >> screenWidth >> screenHeight;
    ASSERT_GT(screenWidth, 0);

    Geometry first;
    {
        Varek varek(desktop, {}, { { "USER_INI", place.profile() }, { "OS2_DRIVES", place.drives() } });
        unsigned long window = varek.waitForWindow();
        ASSERT_NE(window, 0u);
        EXPECT_EQ(
            desktop.run({ "xdotool", "getwindowname", std::to_string(window) }), "Varek:  C:\\WORK\\NEWTEX.TEX\n");
        first = geometryOf(desktop, window);
        // The default rule leaves 10 pixels at the right and at the bottom: on a screen 1024 wide,
        // a window 800 wide would have x = 214.
        EXPECT_EQ(first.x + first.width, screenWidth - 10);
        EXPECT_EQ(first.y + first.height, screenHeight - 10);

        desktop.run({ "xdotool", "windowmove", std::to_string(window), "40", "50" });
        ASSERT_TRUE(waitForPosition(desktop, window, 40, 50));

        // Settings, Save settings, by the menu's keys.
        varek.key(window, "alt+s");
        // The main window is the only known one at this point, so any other visible window is
        // taken as the menu.
        unsigned long menu = waitForOtherWindow(desktop, varek, { window });
        ASSERT_NE(menu, 0u);
        varek.key(menu, "s");
        // The write to the profile is awaited through the trace, before the message box is looked
        // for.
        EXPECT_TRUE(
            varek.waitForTrace({ { "ch", "profile" }, { "op", "write" }, { "key", "EDSETTINGS" }, { "ok", true } }));
        unsigned long box = waitForOtherWindow(desktop, varek, { window, menu });
        ASSERT_NE(box, 0u);
        varek.key(box, "Return");
        EXPECT_TRUE(varek.waitForEvent([](const support::TraceEvent& e) {
            return e.has({ { "ch", "msgbox" } }) && e.mentions("text", "Settings are saved!");
        }));

        // The first program has to be gone, its profile written, before the second one starts on
        // the same file.
        varek.key(window, "F3");
        EXPECT_EQ(varek.waitForExit(), 0);
    }
    {
        Varek varek(desktop, {}, { { "USER_INI", place.profile() }, { "OS2_DRIVES", place.drives() } });
        unsigned long window = varek.waitForWindow();
        ASSERT_NE(window, 0u);
        Geometry again = geometryOf(desktop, window);
        // The place is the one moved to, while the size is still that of the first start, since
        // the move did not touch it.
        EXPECT_EQ(again.x, 40);
        EXPECT_EQ(again.y, 50);
        EXPECT_EQ(again.width, first.width);
        EXPECT_EQ(again.height, first.height);
    }
}
