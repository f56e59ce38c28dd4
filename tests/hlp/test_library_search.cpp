// SPDX-License-Identifier: GPL-2.0-or-later
#include "hlp/library_search.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

using namespace os2::hlp;
namespace fs = std::filesystem;

namespace {

// These tests check how a help library is found by name in a list of directories, and how that
// list is built. Each one creates files under a scratch directory with touch(), then calls
// findLibrary() or librarySearchPath(). TearDown() clears HELP so that its value does not reach
// the next test.
class LibrarySearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root_ / "a");
        fs::create_directories(root_ / "b");
        // A directory bearing the library's name, which the search must pass over.
        fs::create_directories(root_ / "c" / "VAREK.HLP");
    }
    void TearDown() override { unsetenv("HELP"); }
    void touch(const fs::path& file) { std::ofstream(file) << "x"; }
    support::ScratchDir scratch_ { "hlp-search" };
    // Must stay declared after scratch_, since members are initialised in order of declaration.
    const fs::path root_ = scratch_.path();
};

} // namespace

TEST_F(LibrarySearch, TakesTheFirstDirectoryThatHasTheFile)
{
    touch(root_ / "b" / "VAREK.HLP");
    touch(root_ / "a" / "VAREK.HLP");
    // The absent directory and the one without a regular file are skipped; b then wins over a
    // because it is listed earlier.
    std::vector<fs::path> dirs = { root_ / "missing", root_ / "c", root_ / "b", root_ / "a" };
    EXPECT_EQ(findLibrary("VAREK.HLP", dirs), root_ / "b" / "VAREK.HLP");
}

TEST_F(LibrarySearch, MatchesWithoutRegardToCase)
{
    touch(root_ / "a" / "varek.hlp");
    EXPECT_EQ(findLibrary("VAREK.HLP", { root_ / "a" }), root_ / "a" / "varek.hlp");
    EXPECT_FALSE(findLibrary("VAREK.HL", { root_ / "a" }));
}

TEST_F(LibrarySearch, LooksForBareNamesOnly)
{
    touch(root_ / "a" / "VAREK.HLP");
    for (const char* name : { "", ".", "..", "a/VAREK.HLP", "A\\VAREK.HLP", "C:VAREK.HLP" })
        EXPECT_FALSE(findLibrary(name, { root_, root_ / "a" })) << name;
}

TEST_F(LibrarySearch, HelpComesBeforeTheProgramsDirectoryAndTheDataDirectory)
{
    // The empty entry between the two colons must add nothing to the list.
    setenv("HELP", (root_.string() + "/a::" + root_.string() + "/b").c_str(), 1);
    std::vector<fs::path> dirs = librarySearchPath();
    fs::path exeDir = fs::read_symlink("/proc/self/exe").parent_path();
    ASSERT_EQ(dirs.size(), 5u);
    EXPECT_EQ(dirs[0], root_ / "a");
    EXPECT_EQ(dirs[1], root_ / "b");
    EXPECT_EQ(dirs[2], exeDir);
    EXPECT_EQ(dirs[3], exeDir.parent_path() / "share" / "varek");
    EXPECT_TRUE(dirs[4].is_absolute());
    EXPECT_EQ(dirs[4].filename(), "varek");
}
