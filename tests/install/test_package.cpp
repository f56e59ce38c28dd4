// SPDX-License-Identifier: GPL-2.0-or-later
// The Debian package, as a Debian user meets it: built from the tree,
// installed with apt-get, the program started from its desktop entry on a
// file and a job run, then purged without a trace. Installing is
// system-wide, so the tests run as root only (CI is root). The package is
// built by a case of its own, which ctest runs beside the others and before
// the case that installs it.
#include "install/installed.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using installed::Ran;
using installed::shell;

namespace {

// Nothing may stop to ask a question, and a package lock held by another process is waited for up
// to 600 seconds. The trailing blank lets callers append the subcommand.
constexpr const char* kApt = "DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=600 ";

bool packageInstalled()
{
    // The pipeline's status is grep's, so an unknown package simply counts as not installed. So
    // does one that was removed with its configuration left, since its status text differs.
    return shell("dpkg-query -W -f='${Status}' varek 2>/dev/null | grep -q 'install ok installed'").status == 0;
}

const fs::path kPackages = fs::path(SOURCE_DIR) / "build-deb";

} // namespace

// Warnings fail the package built here as they fail the test builds.
TEST(PackageBuild, BuildsFromTheTreeWithoutLintianErrors)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the package tests install the package system-wide and run as root only";
    // lintian leaves a cache of its own in TMPDIR: it goes with the test.
    support::ScratchDir temp("varek-package-build");
    Ran built = shell("TMPDIR='" + temp.path().string() + "' DEB_CFLAGS_APPEND=-Werror DEB_CXXFLAGS_APPEND=-Werror '"
        + SOURCE_DIR + "/scripts/package'");
    ASSERT_EQ(built.status, 0) << built.output;
    std::string deb;
    std::istringstream lines(built.output);
    for (std::string line; std::getline(lines, line);)
        if (line.ends_with(".deb"))
            deb = line;
    EXPECT_TRUE(fs::is_regular_file(fs::path(SOURCE_DIR) / deb)) << built.output;
}

namespace {

// Installs the package that PackageBuild built for the test, and purges it
// whatever the test's end. Suites on one machine take their turns: the
// package is one for the whole system.
class Package : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "the package tests install the package system-wide and run as root only";
        lock_ = open("/run/lock/varek-package-test", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(lock_, 0);
        ASSERT_EQ(flock(lock_, LOCK_EX), 0);
        if (packageInstalled())
            GTEST_SKIP() << "a varek package is installed on this machine already; the test leaves it alone";

        if (fs::is_directory(kPackages))
            for (const auto& entry : fs::directory_iterator(kPackages))
                if (entry.path().extension() == ".deb" && entry.path().filename().string().starts_with("varek_"))
                    deb_ = entry.path();
        ASSERT_FALSE(deb_.empty()) << "no package in " << kPackages << ": PackageBuild builds it";

        Ran install = shell(std::string(kApt) + "install --no-install-recommends '" + deb_.string() + "'");
        ASSERT_EQ(install.status, 0) << install.output;
        installed_ = true;
        Ran list = shell("dpkg-query -L varek");
        ASSERT_EQ(list.status, 0) << list.output;
        std::istringstream paths(list.output);
        for (std::string path; std::getline(paths, path);)
            if (!path.empty() && !fs::is_directory(path))
                files_.emplace_back(path);
    }
    void TearDown() override
    {
        if (installed_)
            shell(std::string(kApt) + "purge varek");
        if (lock_ >= 0)
            close(lock_);
    }

    bool holds(const fs::path& file) const { return std::find(files_.begin(), files_.end(), file) != files_.end(); }

    fs::path deb_;
    bool installed_ = false;
    int lock_ = -1;
    std::vector<fs::path> files_;
};

} // namespace

TEST_F(Package, InstallsRunsAJobFromTheDesktopEntryAndPurgesCleanly)
{
    for (const char* file : { "/usr/bin/varek", "/usr/libexec/varek/os2-session", "/usr/share/varek/VAREK.HLP",
             "/usr/share/applications/varek.desktop", "/usr/share/metainfo/org.varek.Varek.metainfo.xml",
             "/usr/share/icons/hicolor/scalable/apps/varek.svg", "/usr/share/applications/dvipm.desktop",
             "/usr/share/metainfo/org.varek.Dvipm.metainfo.xml", "/usr/share/icons/hicolor/scalable/apps/dvipm.svg" })
        EXPECT_TRUE(holds(file)) << file;
    for (const auto& page : fs::directory_iterator(fs::path(SOURCE_DIR) / "doc/man"))
        EXPECT_TRUE(holds("/usr/share/man/man1/" + page.path().filename().string() + ".gz")) << page.path();
    Ran depends = shell("dpkg-query -W -f='${Depends}' varek");
    EXPECT_NE(depends.output.find("libqt6widgets6"), std::string::npos) << "Depends: " << depends.output;
    // What a file manager's "Open with" reads.
    Ran openWith = shell("grep '^text/x-tex=' /usr/share/applications/mimeinfo.cache");
    EXPECT_NE(openWith.output.find("varek.desktop;"), std::string::npos) << openWith.output;
    Ran man = shell("man --warnings varek >/dev/null");
    EXPECT_EQ(man.status, 0);
    EXPECT_EQ(man.output, "");

    {
        support::ScratchDir docs("varek-package");
        installed::runTexFromDesktopEntry("/usr/share/applications/varek.desktop", "/usr/bin", docs.path());
    }

    Ran purge = shell(std::string(kApt) + "purge varek");
    ASSERT_EQ(purge.status, 0) << purge.output;
    installed_ = false;
    EXPECT_FALSE(packageInstalled());
    EXPECT_NE(shell("dpkg-query -W -f='${db:Status-Abbrev}' varek").output.rfind("rc", 0), 0u)
        << "its configuration is left";
    for (const fs::path& file : files_)
        EXPECT_FALSE(fs::exists(file)) << file << " is left";
    EXPECT_NE(shell("grep -q varek.desktop /usr/share/applications/mimeinfo.cache").status, 0)
        << "\"Open with\" still offers varek";
    for (const char* dir : { "/usr/libexec/varek", "/usr/share/varek", "/usr/share/doc/varek" })
        EXPECT_FALSE(fs::exists(dir)) << dir << " is left";
}
