// cmake --install: every file in its standard place, and the installed
// program, run from there, finds its helper and its help library.
#include "e2e/desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;
using e2e::Desktop;
using e2e::Varek;

namespace {

// A prefix of the test's own with the build installed into it.
class Installed : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "varek-install-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        prefix_ = pattern;
        std::string command = std::string("'") + CMAKE_COMMAND + "' --install '" + BUILD_DIR + "' --prefix '"
            + prefix_.string() + "' >'" + (prefix_ / "install.log").string() + "' 2>&1";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "cmake --install failed";
        setenv("VAREK_INSTALLED_PROGRAM", (prefix_ / BINDIR / "varek").c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(prefix_, ignored);
    }

    fs::path bin(const char* name) const { return prefix_ / BINDIR / name; }
    fs::path libexec(const char* name) const { return prefix_ / LIBEXECDIR / "varek" / name; }
    fs::path data(const std::string& name) const { return prefix_ / DATADIR / name; }

    fs::path prefix_;
};

std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A PNG's width and height, from its header chunk.
std::pair<unsigned, unsigned> pngSize(const std::string& png)
{
    auto be32 = [&](size_t at) {
        return unsigned(uint8_t(png[at])) << 24 | unsigned(uint8_t(png[at + 1])) << 16
            | unsigned(uint8_t(png[at + 2])) << 8 | unsigned(uint8_t(png[at + 3]));
    };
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
    EXPECT_NE(contents(data("varek/VAREK.HLP")).find(":panel 2108 "), std::string::npos);

    std::string entry = contents(data("applications/varek.desktop"));
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    for (const char* line :
        { "\nType=Application\n", "\nName=Varek\n", "\nExec=varek\n", "\nIcon=varek\n", "\nTerminal=false\n" })
        EXPECT_NE(entry.find(line), std::string::npos) << line;

    for (unsigned size : { 16u, 32u, 48u, 64u }) {
        std::string dir = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(pngSize(contents(data("icons/hicolor/" + dir + "/apps/varek.png"))), std::make_pair(size, size))
            << dir;
    }
    EXPECT_NE(contents(data("icons/hicolor/scalable/apps/varek.svg")).find("<svg"), std::string::npos);
}

TEST_F(Installed, InstalledProgramFindsItsHelpLibraryAndEndsWithF3)
{
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    Varek varek(desktop);
    unsigned long window = varek.waitForWindow();
    ASSERT_NE(window, 0u);
    std::string library = data("varek/VAREK.HLP").string();
    EXPECT_TRUE(varek.waitForTrace({ "\"ch\":\"help\"", "\"op\":\"create\"", "\"library\":\"" + library + "\"" }));
    varek.key(window, "F3");
    EXPECT_EQ(varek.waitForExit(), 0);
}
