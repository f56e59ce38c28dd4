// SPDX-License-Identifier: GPL-2.0-or-later
// The real program's command line: the options are answered before anything
// needs a display, "--" ends them, and a refused file says why on standard
// error.
#include "support/desktop.h"
#include "support/scratch.h"
#include "support/trace.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A directory of its own for each run: the program's drive C:, its working
// directory, and its home, profile and runtime directories.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(root_ / "c"); }

    // Starts varek in C:\ with the arguments, its standard output and error
    // in files, without a display unless one is given in env.
    support::Process start(const std::vector<std::string>& args, std::vector<std::string> env = {})
    {
        std::vector<std::string> argv = { "env" };
        for (std::string name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
            if (std::none_of(env.begin(), env.end(), [&](const std::string& e) { return e.starts_with(name + "="); }))
                argv.insert(argv.end(), { "-u", name });
        argv.insert(argv.end(),
            { "sh", "-c", "ulimit -c 0; cd \"$VAREK_DIR\" && exec \"$0\" \"$@\" >\"$VAREK_OUT\" 2>\"$VAREK_ERR\"",
                VAREK_BINARY });
        argv.insert(argv.end(), args.begin(), args.end());
        fs::path c = root_ / "c";
        env.insert(env.end(),
            { "VAREK_DIR=" + c.string(), "VAREK_OUT=" + out().string(), "VAREK_ERR=" + err().string(),
                "OS2_DRIVES=C=" + c.string(), "HOME=" + c.string(), "XDG_CONFIG_HOME=" + c.string() + "/config",
                "XDG_STATE_HOME=" + c.string() + "/state", "XDG_RUNTIME_DIR=" + c.string() + "/run",
                "USER_INI=" + c.string() + "/os2.ini", "OS2_DEBUG_FILE=" + trace().string() });
        return support::Process(argv, env);
    }

    fs::path out() const { return root_ / "out"; }
    fs::path err() const { return root_ / "err"; }
    fs::path trace() const { return root_ / "trace"; }

    support::ScratchDir root_ { "varek-command-line" };
};

} // namespace

TEST_F(CommandLine, OptionsAreAnsweredWithoutADisplayAndChangeNothing)
{
    const std::vector<std::string> usage = { "Usage: varek [--] [FILE]\n", "  --help ", "  --version ", "  -- ",
        "  USER_INI ", "  OS2_DRIVES ", "  OS2_DEBUG ", "  OS2_TERMINAL " };
    enum Output { USAGE, VERSION, NONE };
    struct Case {
        std::vector<std::string> args;
        int exit;
        Output out;
        const char* err; // the line before the usage on standard error; nullptr: nothing there
    };
    const Case cases[] = {
        { { "--help" }, 0, USAGE, nullptr },
        { { "paper.tex", "--help" }, 0, USAGE, nullptr },
        { { "--version" }, 0, VERSION, nullptr },
        { { "--version", "--help" }, 0, VERSION, nullptr },
        { { "--bogus" }, 2, NONE, "varek: unknown option --bogus\n" },
        { { "-h" }, 2, NONE, "varek: unknown option -h\n" },
        { { "paper.tex", "--help=all" }, 2, NONE, "varek: unknown option --help=all\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        support::Process varek = start(c.args);
        EXPECT_EQ(varek.waitForExit(20s), c.exit);
        std::string printed = contents(out()), said = contents(err());
        if (c.out == USAGE)
            for (const std::string& line : usage)
                EXPECT_NE(printed.find(line), std::string::npos) << line << " in\n" << printed;
        else
            EXPECT_EQ(printed, c.out == VERSION ? "varek 2.2\n" : "");
        if (c.err) {
            EXPECT_EQ(said.rfind(c.err, 0), 0u) << said;
            for (const std::string& line : usage)
                EXPECT_NE(said.find(line), std::string::npos) << line << " in\n" << said;
        } else {
            EXPECT_EQ(said, "");
        }
        std::vector<fs::path> made;
        for (const auto& entry : fs::directory_iterator(root_ / "c"))
            made.push_back(entry.path());
        EXPECT_TRUE(made.empty()) << made.front();
    }

    // Without an option the shell needs its display, which is not there: so
    // an answer above came before the display was looked for.
    support::Process varek = start({ "--", "--help" });
    std::optional<int> exit = varek.waitForExit(20s);
    ASSERT_TRUE(exit);
    EXPECT_NE(*exit, 0);
    EXPECT_NE(*exit, 2);
    EXPECT_EQ(contents(out()).find("Usage"), std::string::npos);
}

// After "--" every argument is a file, one named like an option too.
TEST_F(CommandLine, AFileNamedLikeAnOptionFollowsTheDoubleDash)
{
    std::ofstream(root_ / "c" / "--help") << "\\bye\n";
    support::Process varek = start({ "--", "--help" }, { "QT_QPA_PLATFORM=offscreen", "OS2_DEBUG=window" });
    EXPECT_TRUE(support::waitUntil([&] {
        return support::any(support::readTrace(trace()), [](const support::TraceEvent& e) {
            return e.has({ { "op", "settext" }, { "text", "Varek:  C:\\--help" } });
        });
    })) << contents(err());
    EXPECT_EQ(contents(out()), "");
    varek.stop();
}

// A name that CP850 cannot write is refused with its reason, also on
// standard error, where the name is shown whole.
TEST_F(CommandLine, ARefusedFileSaysWhyOnStandardError)
{
    fs::create_directories(root_ / "c" / "docs");
    support::Process varek = start({ "docs/\xE2\x82\xACuro.tex" }, { "QT_QPA_PLATFORM=offscreen" });
    const std::string said = "varek: docs/\xE2\x82\xACuro.tex: Invalid drive or path! Filename holds a character "
                             "Varek cannot keep!\n";
    EXPECT_TRUE(support::waitUntil([&] { return contents(err()).find(said) != std::string::npos; })) << contents(err());
    varek.stop();
}
