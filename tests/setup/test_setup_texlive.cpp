// SPDX-License-Identifier: GPL-2.0-or-later
// varek-setup-texlive run as a user runs it, with stand-ins for TeX Live's
// programs on PATH: what it writes into the profile, what it says about the
// programs it did not find, and that it overwrites nothing unasked.
#include "settings/profile.h"
#include "settings/settings.h"
#include "support/desktop.h"
#include "support/wait.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

struct Outcome {
    int code = -1;
    std::string output; // standard output and error
};

class SetupTexLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vsetupXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "bin");
        // The command alone in a directory: nothing lies beside it.
        fs::create_directories(root_ / "command");
        fs::copy_file(fs::canonical("/proc/self/exe").parent_path() / "varek-setup-texlive", command());
        setenv("USER_INI", profile().c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("USER_INI");
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path profile() const { return root_ / "os2.ini"; }
    fs::path command() const { return root_ / "command" / "varek-setup-texlive"; }

    // A stand-in program on the test's PATH.
    void install(const std::string& name, const fs::path& dir = {})
    {
        fs::path where = dir.empty() ? root_ / "bin" : dir;
        fs::create_directories(where);
        std::ofstream(where / name) << "#!/bin/sh\nexit 0\n";
        fs::permissions(where / name, fs::perms::owner_all);
    }
    void installTexLive()
    {
        for (const char* name : { "pdftex", "xdvi-xaw", "dvips", "true" })
            install(name);
    }

    // The command with PATH holding only the stand-ins, and drive T: the
    // test's directory; its output goes to output().
    std::string commandLine(const std::vector<std::string>& args) const
    {
        std::string line = "env PATH='" + (root_ / "bin").string() + "' OS2_DRIVES='C=/,T=" + root_.string()
            + "' USER_INI='" + profile().string() + "' '" + command().string() + "'";
        for (const std::string& arg : args)
            line += " '" + arg + "'";
        return line + " > '" + output().string() + "' 2>&1";
    }
    fs::path output() const { return root_ / "out.txt"; }
    Outcome run(const std::vector<std::string>& args = {})
    {
        int status = std::system(commandLine(args).c_str());
        return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, contents(output()) };
    }

    static bool stored(PCSZ key, void* record, ULONG size) { return QueryRecord("VAREK", key, record, size); }
    static ProgramSettings programs()
    {
        ProgramSettings p {};
        EXPECT_TRUE(stored(PRF_KEY_PROGRAMS, &p, sizeof p));
        return p;
    }

    fs::path root_;
};

} // namespace

TEST_F(SetupTexLive, EmptyProfileGetsTheProgramsFoundOnPath)
{
    struct Case {
        bool latexmk;
        bool dvipm;
        const char* program;
        const char* texArgs;
        const char* latexArgs;
        const char* previewer;
    } cases[] = {
        { false, false, "T:\\bin\\pdftex", "&etex \"%1.TEX\"", "&latex \"%1.TEX\"", "T:\\bin\\xdvi-xaw" },
        { true, false, "T:\\bin\\latexmk", "-dvi -pdf- -latex=etex -interaction=nonstopmode \"%1.TEX\"",
            "-dvi -pdf- -interaction=nonstopmode \"%1.TEX\"", "T:\\bin\\xdvi-xaw" },
        { false, true, "T:\\bin\\pdftex", "&etex \"%1.TEX\"", "&latex \"%1.TEX\"", "T:\\bin\\dvipm" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.previewer);
        fs::remove_all(root_ / "bin");
        fs::remove(profile());
        installTexLive();
        if (c.latexmk)
            install("latexmk");
        if (c.dvipm)
            install("dvipm");

        Outcome r = run();
        EXPECT_EQ(r.code, 0) << r.output;
        ProgramSettings p = programs();
        EXPECT_STREQ(p.texProgram, c.program);
        EXPECT_STREQ(p.bigTexProgram, c.program);
        EXPECT_STREQ(p.texArgs, c.texArgs);
        EXPECT_STREQ(p.bigTexArgs, c.texArgs);
        EXPECT_STREQ(p.latexArgs, c.latexArgs);
        EXPECT_STREQ(p.bigLatexArgs, c.latexArgs);
        EXPECT_STREQ(p.previewerProgram, c.previewer);
        EXPECT_STREQ(p.previewerArgs, "\"%1.DVI\"");
        EXPECT_STREQ(p.printerProgram, "T:\\bin\\dvips");
        EXPECT_STREQ(p.printer1Args, "-o !lpr \"%1.DVI\"");
        EXPECT_STREQ(p.printer2Args, "-o \"%1.PS\" \"%1.DVI\"");
        EXPECT_STREQ(p.printer1Name, "lpr");
        EXPECT_STREQ(p.printer2Name, "PostScript file");
        EXPECT_STREQ(p.morvilProgram, "T:\\bin\\true");
        EXPECT_STREQ(p.sabrelProgram, "T:\\bin\\true");
        EXPECT_STREQ(p.morvilArgs, "");
        EXPECT_STREQ(p.sabrelArgs, "");
        EXPECT_NE(r.output.find(c.program), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("latexmk (Debian package latexmk)") == std::string::npos, c.latexmk) << r.output;

        // The drop refresh goes on with dvipm alone; the other options keep
        // the shell's defaults. The editors are not touched.
        OptionSettings o {};
        EXPECT_EQ(stored(PRF_KEY_OPTIONS, &o, sizeof o), c.dvipm);
        if (c.dvipm) {
            EXPECT_EQ(o.previewUpdate, 1);
            EXPECT_EQ(o.format, 1);
            EXPECT_EQ(o.printerChoice, 1);
            EXPECT_EQ(o.texVariant, 0);
            EXPECT_EQ(o.previewMinMax, 0);
        }
        EditorList e {};
        EXPECT_FALSE(stored(PRF_KEY_EDITORS, &e, sizeof e));
    }
}

TEST_F(SetupTexLive, DvipmBesideTheCommandComesBeforeThePath)
{
    installTexLive();
    install("dvipm");
    install("dvipm", root_ / "command");
    Outcome r = run();
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_STREQ(programs().previewerProgram, "T:\\command\\dvipm");
}

TEST_F(SetupTexLive, MissingProgramsAreNamedAndTheirSettingsStay)
{
    install("pdftex");
    install("true");
    Outcome r = run();
    EXPECT_EQ(r.code, 1) << r.output;
    for (const char* said : { "xdvi-xaw was not found on PATH (Debian package texlive-binaries); Preview stays "
                              "C:\\EMTEX\\DVISCR.EXE",
             "dvips was not found on PATH (Debian package texlive-binaries); Print stays C:\\EMTEX\\DVIHPLJ.EXE" })
        EXPECT_NE(r.output.find(said), std::string::npos) << r.output;
    ProgramSettings p = programs();
    EXPECT_STREQ(p.texProgram, "T:\\bin\\pdftex");
    EXPECT_STREQ(p.morvilProgram, "T:\\bin\\true");
    EXPECT_STREQ(p.previewerProgram, "C:\\EMTEX\\DVISCR.EXE");
    EXPECT_STREQ(p.previewerArgs, "@lj.cnf // /ocr=2/fl=-1/o2/s2/oucm/hx1in/hy1in %1");
    EXPECT_STREQ(p.printerProgram, "C:\\EMTEX\\DVIHPLJ.EXE");
    EXPECT_STREQ(p.printer1Name, "HP-DeskJet");
}

TEST_F(SetupTexLive, RefusalsChangeNothing)
{
    // Without any of TeX Live's programs, and with an unknown option.
    for (const std::vector<std::string>& args : { std::vector<std::string> {}, std::vector<std::string> { "-f" } }) {
        if (!args.empty())
            installTexLive();
        Outcome r = run(args);
        EXPECT_EQ(r.code, 2) << r.output;
        EXPECT_FALSE(r.output.empty());
        EXPECT_FALSE(fs::exists(profile())) << r.output;
    }
}

TEST_F(SetupTexLive, StoredSettingsAreReplacedOnlyWhenForced)
{
    installTexLive();
    install("dvipm");
    ProgramSettings mine {};
    std::strcpy(mine.texProgram, "H:\\MYTEX");
    OptionSettings myOptions = { 1, 2, 0, 0, 1 };
    EditorList editors {};
    editors.count = 1;
    std::strcpy(editors.entries[0], "C:\\usr\\bin\\vim");
    std::strcpy(editors.current, "C:\\usr\\bin\\vim");
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", PRF_KEY_PROGRAMS, &mine, sizeof mine));
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", PRF_KEY_EDITORS, &editors, sizeof editors));
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", PRF_KEY_OPTIONS, &myOptions, sizeof myOptions));

    Outcome refused = run();
    EXPECT_EQ(refused.code, 2) << refused.output;
    EXPECT_NE(refused.output.find("--force"), std::string::npos) << refused.output;
    EXPECT_STREQ(programs().texProgram, "H:\\MYTEX");

    Outcome forced = run({ "--force" });
    EXPECT_EQ(forced.code, 0) << forced.output;
    EXPECT_STREQ(programs().texProgram, "T:\\bin\\pdftex");
    OptionSettings o {};
    ASSERT_TRUE(stored(PRF_KEY_OPTIONS, &o, sizeof o));
    EXPECT_EQ(o.previewUpdate, 1);
    EXPECT_EQ(o.texVariant, 1);
    EXPECT_EQ(o.printerChoice, 2);
    EXPECT_EQ(o.format, 0);
    EXPECT_EQ(o.previewMinMax, 1);
    EditorList e {};
    ASSERT_TRUE(stored(PRF_KEY_EDITORS, &e, sizeof e));
    EXPECT_EQ(std::memcmp(&e, &editors, sizeof e), 0);
}

// Another program holds the profile's lock while the command reads it and
// lets it go before the command writes: the defaults that stand in for what
// could not be read must not go over the user's settings.
TEST_F(SetupTexLive, SettingsThatCouldNotBeReadAreNotReplaced)
{
    installTexLive();
    install("dvipm");
    ASSERT_EQ(run().code, 0);
    ProgramSettings mine = programs();
    std::strcpy(mine.previewerProgram, "H:\\MYVIEW");
    OptionSettings myOptions = { 1, 2, 0, 0, 1 };
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", PRF_KEY_PROGRAMS, &mine, sizeof mine));
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", PRF_KEY_OPTIONS, &myOptions, sizeof myOptions));
    // Without a previewer on PATH, Preview would stay what was read.
    fs::remove(root_ / "bin" / "xdvi-xaw");
    fs::remove(root_ / "bin" / "dvipm");
    const std::string before = contents(profile());

    for (const std::vector<std::string>& args : { std::vector<std::string> {}, { "--force" } }) {
        SCOPED_TRACE(args.empty() ? "unforced" : "forced");
        fs::path trace = root_ / "trace.jsonl";
        fs::remove(trace);
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open(profile().c_str(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        support::Process setup(
            { "sh", "-c", commandLine(args) }, { "OS2_DEBUG=profile", "OS2_DEBUG_FILE=" + trace.string() });
        bool readFailed = support::waitUntil([&] { return contents(trace).find("\"error\"") != std::string::npos; });
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        ASSERT_TRUE(readFailed) << contents(trace);

        std::optional<int> code = setup.waitForExit(support::kWatchdog);
        std::string said = contents(output());
        EXPECT_EQ(code, 2) << said;
        EXPECT_NE(said.find("Varek's profile is locked by another program"), std::string::npos) << said;
        EXPECT_EQ(contents(profile()), before) << said;
    }
}
