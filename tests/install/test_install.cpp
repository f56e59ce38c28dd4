// SPDX-License-Identifier: GPL-2.0-or-later
// cmake --install: every file in its standard place, and the installed
// program, run from there, finds its helper and its help library.
#include "e2e/varek.h"
#include "install/installed.h"
#include "support/scratch.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using e2e::Varek;
using support::Desktop;

namespace {

// A prefix of the test's own with the build installed into it.
class Installed : public ::testing::Test {
protected:
    // Each test gets a fresh install in a directory of its own. A fatal failure here keeps the
    // test's body from running, so no test looks at a half-filled prefix.
    void SetUp() override
    {
        // The single quotes keep a path with blanks one word for the shell. The log's redirection
        // comes before 2>&1, so errors land in install.log too.
        std::string command = std::string("'") + CMAKE_COMMAND + "' --install '" + BUILD_DIR + "' --prefix '"
            + prefix_.path().string() + "' >'" + (prefix_ / "install.log").string() + "' 2>&1";
        int status = std::system(command.c_str());
        // system() returns a wait status, not an exit code: WEXITSTATUS means something only once
        // WIFEXITED holds.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "cmake --install failed";
        // The last argument, 1, replaces a value left by an earlier test in this process, which
        // named another prefix.
        setenv("VAREK_INSTALLED_PROGRAM", (prefix_ / BINDIR / "varek").c_str(), 1);
    }
    fs::path bin(const char* name) const { return prefix_ / BINDIR / name; }
    fs::path libexec(const char* name) const { return prefix_ / LIBEXECDIR / "varek" / name; }
    // An empty name gives the data directory itself, as the icon test needs for XDG_DATA_DIRS.
    fs::path data(const std::string& name) const { return prefix_ / DATADIR / name; }

    // Made with the fixture object, one for each test, and so there before SetUp() uses it.
    support::ScratchDir prefix_ { "varek-install" };
};

// The installed files of a kind, the directory's entries that end in the suffix.
std::vector<fs::path> filesEndingIn(const fs::path& dir, const std::string& suffix)
{
    std::vector<fs::path> found;
    std::error_code ec;
    // With an error code the iterator over a missing directory is simply at its end instead of
    // throwing. The list stays empty, and the caller reports that.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::string name = entry.path().filename().string();
        // The size test keeps the unsigned subtraction from wrapping and leaves out a file named
        // by the suffix alone. For "varek.1" and ".1" the comparison starts at 7 - 2 = 5.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(entry.path());
    }
    return found;
}

// A file that can't be opened gives an empty string, so a caller's search for text fails as an
// ordinary expectation.
std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A PNG's width and height, from its header chunk.
std::pair<unsigned, unsigned> pngSize(const std::string& png)
{
    // Each byte goes through uint8_t first: a plain char of 0x80 or more may be negative and would
    // set the higher bits too. The bytes 0, 0, 0, 48 give 48.
    auto be32 = [&](size_t at) {
        return unsigned(uint8_t(png[at])) << 24 | unsigned(uint8_t(png[at + 1])) << 16
            | unsigned(uint8_t(png[at + 2])) << 8 | unsigned(uint8_t(png[at + 3]));
    };
    // The signature takes bytes 0 to 7, the chunk's length 8 to 11 and its type 12 to 15; width
    // and height follow at 16 and 20. Hence 24 bytes are the least that be32(20) can read.
    // Anything else gives 0 by 0, which equals no expected size.
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0)
        return { 0, 0 };
    return { be32(16), be32(20) };
}

bool executable(const fs::path& file)
{
    return fs::is_regular_file(file) && (fs::status(file).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

} // namespace

TEST_F(Installed, PutsTheProgramsHelpDesktopEntryAndIconsInTheirPlaces)
{
    EXPECT_TRUE(executable(bin("varek")));
    EXPECT_TRUE(executable(libexec("os2-session")));
    EXPECT_FALSE(fs::exists(bin("os2-session"))) << "the helper is no command of the user's";
    EXPECT_TRUE(executable(bin("dvipm")));
    EXPECT_TRUE(executable(bin("varek-setup-texlive")));
    EXPECT_NE(contents(data("varek/VAREK.HLP")).find(":panel 2108 "), std::string::npos);

    std::string entry = contents(data("applications/varek.desktop"));
    // rfind() from position 0 can match only at the start, so this asks for the file's first line.
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    // The line breaks at both ends make each a whole line: "Name=Varek Editor" or
    // "GenericName=Varek" would not do.
    for (const char* line :
        { "\nType=Application\n", "\nName=Varek\n", "\nExec=varek %f\n", "\nIcon=varek\n", "\nTerminal=false\n" })
        EXPECT_NE(entry.find(line), std::string::npos) << line;

    // dvipm is a program of its own on the desktop, with its own icon.
    EXPECT_NE(contents(data("applications/dvipm.desktop")).find("\nIcon=dvipm\n"), std::string::npos);
    for (const std::string program : { "varek", "dvipm" }) {
        for (unsigned size : { 16u, 32u, 48u, 64u }) {
            std::string dir = std::to_string(size) + "x" + std::to_string(size);
            EXPECT_EQ(pngSize(contents(data("icons/hicolor/" + dir + "/apps/" + program + ".png"))),
                std::make_pair(size, size))
                << dir << " " << program;
        }
        EXPECT_NE(contents(data("icons/hicolor/scalable/apps/" + program + ".svg")).find("<svg"), std::string::npos)
            << program;
    }
    // The sizes above would also fit one picture installed under both names.
    EXPECT_NE(
        contents(data("icons/hicolor/16x16/apps/dvipm.png")), contents(data("icons/hicolor/16x16/apps/varek.png")));
    for (const char* id : { "org.varek.Varek", "org.varek.Dvipm" }) {
        std::string metainfo = contents(data(std::string("metainfo/") + id + ".metainfo.xml"));
        EXPECT_NE(metainfo.find(std::string("<id>") + id + "</id>"), std::string::npos) << id;
        EXPECT_NE(metainfo.find("<project_license>GPL-2.0-or-later</project_license>"), std::string::npos) << id;
    }
}

// The installed dvipm's window shows the icon from the icon theme it was
// installed into.
TEST_F(Installed, DvipmsWindowHasItsIcon)
{
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    // The prefix's data directory stands before /usr/share, so its icons are found ahead of a
    // system-wide copy.
    pid_t dvipm = desktop.spawn({ bin("dvipm").string() }, { "XDG_DATA_DIRS=" + data("").string() + ":/usr/share" });
    std::string window;
    // xdotool prints nothing until the program shows a window, so the search is repeated until it
    // gives an id.
    ASSERT_TRUE(support::waitUntil([&] {
        window = desktop.run({ "xdotool", "search", "--onlyvisible", "--pid", std::to_string(dvipm) });
        return !window.empty();
    }));
    // xdotool writes one id a line, and xprop takes a single one: the first is kept.
    window = window.substr(0, window.find('\n'));
    std::string icon = desktop.run({ "xprop", "-id", window, "_NET_WM_ICON" });
    for (const char* size : { "Icon (16 x 16)", "Icon (32 x 32)", "Icon (48 x 48)", "Icon (64 x 64)" })
        EXPECT_NE(icon.find(size), std::string::npos) << size << " in\n" << icon.substr(0, 200);
}

TEST_F(Installed, InstalledProgramFindsItsHelpLibraryAndEndsWithF3)
{
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    Varek varek(desktop);
    unsigned long window = varek.waitForWindow();
    ASSERT_NE(window, 0u);
    std::string library = data("varek/VAREK.HLP").string();
    // The trace must name the library by its path in the prefix, so one found elsewhere does not
    // pass.
    EXPECT_TRUE(
        varek.waitForTrace({ { "ch", "help" }, { "op", "create" }, { "library", QString::fromStdString(library) } }));
    varek.key(window, "F3");
    EXPECT_EQ(varek.waitForExit(), 0);
}

TEST_F(Installed, EveryManualPageDesktopEntryAndMetainfoFileValidates)
{
    // `command -v` fails for a tool that PATH lacks, and the whole test is then skipped, not just
    // that tool's kind of file.
    for (const char* tool : { "desktop-file-validate", "appstreamcli", "man" })
        if (installed::shell(std::string("command -v ") + tool).status != 0)
            GTEST_SKIP() << tool << " is not installed; scripts/install-deps installs it";

    struct Kind {
        std::string dir, suffix, check;
    };
    // man's formatted page is thrown away, which leaves only its warnings in the output examined
    // below.
    for (const Kind& kind : {
             Kind { "man/man1", ".1", "man --warnings -l '%s' >/dev/null" },
             Kind { "applications", ".desktop", "desktop-file-validate '%s'" },
             Kind { "metainfo", ".metainfo.xml", "appstreamcli validate --no-net '%s'" },
         }) {
        std::vector<fs::path> files = filesEndingIn(data(kind.dir), kind.suffix);
        EXPECT_FALSE(files.empty()) << "nothing installed in " << kind.dir;
        for (const fs::path& file : files) {
            std::string command = kind.check;
            command.replace(command.find("%s"), 2, file.string());
            installed::Ran ran = installed::shell(command);
            EXPECT_EQ(ran.status, 0) << command << "\n" << ran.output;
            // A tool may warn and still exit with 0. "arning" matches both "Warning" and
            // "warning".
            EXPECT_EQ(ran.output.find("arning"), std::string::npos) << command << "\n" << ran.output;
        }
    }
    // Every page in the source is installed.
    for (const auto& page : fs::directory_iterator(fs::path(SOURCE_DIR) / "doc/man"))
        EXPECT_TRUE(fs::is_regular_file(data("man/man1") / page.path().filename())) << page.path().filename();
}

TEST_F(Installed, InstalledProgramRunsTexOnAFileItIsGivenByItsDesktopEntry)
{
    fs::create_directories(prefix_ / "docs");
    installed::runTexFromDesktopEntry(data("applications/varek.desktop"), prefix_ / BINDIR, prefix_ / "docs");
}
