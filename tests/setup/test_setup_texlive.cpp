// SPDX-License-Identifier: GPL-2.0-or-later
// varek-setup-texlive run as a user runs it, with stand-ins for TeX Live's
// programs on PATH: what it writes into the profile for DVI and for PDF
// output, which editor and printer it chooses, what it says about the
// programs it did not find, and that it overwrites nothing unasked.
#include "settings/profile.h"
#include "settings/settings.h"
#include "support/desktop.h"
#include "support/scratch.h"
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

// Reads the bytes as they are, so that two calls can compare a file before and after a run. A file
// that cannot be opened gives an empty string, which lets a caller poll for one that does not
// exist yet.
std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// What run() returns. The code stays -1 when the shell that ran the command did not exit normally,
// so it matches none of the codes the tests expect.
struct Outcome {
    int code = -1;
    std::string output; // standard output and error
};

class SetupTexLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Made here so that PATH names an existing, empty directory even in a test that installs
        // nothing.
        fs::create_directories(root_ / "bin");
        // The command alone in a directory: nothing lies beside it.
        fs::create_directories(root_ / "command");
        // Found through the test executable's own directory, so the tests may be started from
        // anywhere. copy_file throws when the command has not been built, and the test fails here
        // instead of at its first run.
        fs::copy_file(fs::canonical("/proc/self/exe").parent_path() / "varek-setup-texlive", command());
        // For the profile calls made in this process; commandLine() gives the command the same
        // path itself.
        setenv("USER_INI", profile().c_str(), 1);
    }
    // The path lies in this test's scratch directory and must not reach the next test.
    void TearDown() override { unsetenv("USER_INI"); }

    fs::path profile() const { return root_ / "os2.ini"; }
    fs::path command() const { return root_ / "command" / "varek-setup-texlive"; }

    // A stand-in program on the test's PATH.
    void install(const std::string& name, const fs::path& dir = {})
    {
        fs::path where = dir.empty() ? root_ / "bin" : dir;
        // Needed again after a test has removed bin to start its next case.
        fs::create_directories(where);
        // The temporary stream is closed at the end of this statement, so the script is complete
        // before anything can run it.
        std::ofstream(where / name) << "#!/bin/sh\nexit 0\n";
        fs::permissions(where / name, fs::perms::owner_all);
    }
    // The set with which a run ends with code 0. It leaves out latexmk, dvipm and the editors,
    // since finding those changes what is chosen; tests add them by name.
    void installTexLive()
    {
        for (const char* name : { "pdftex", "xdvi-xaw", "dvips", "pdftops", "lpr", "true" })
            install(name);
    }

    // The command with PATH holding only the stand-ins, drive T: the test's
    // directory, and no editor in the environment but those given; its
    // output goes to output().
    std::string commandLine(const std::vector<std::string>& args, const std::string& environment = "") const
    {
        std::string line = "env -u VISUAL -u EDITOR " + environment + " PATH='" + (root_ / "bin").string()
            + "' OS2_DRIVES='C=/,T=" + root_.string() + "' USER_INI='" + profile().string() + "' '" + command().string()
            + "'";
        // Quoted for the shell, so an argument may hold spaces but no single quote.
        for (const std::string& arg : args)
            line += " '" + arg + "'";
        // The order matters: standard error is joined to standard output after that has been sent
        // to the file, so both end up there.
        return line + " > '" + output().string() + "' 2>&1";
    }
    fs::path output() const { return root_ / "out.txt"; }
    Outcome run(const std::vector<std::string>& args = {}, const std::string& environment = "")
    {
        // Waits until the command has ended, so the output file is complete when it is read. A
        // test that must act while the command runs passes commandLine() to a Process instead.
        int status = std::system(commandLine(args, environment).c_str());
        // WEXITSTATUS has a meaning only after WIFEXITED has said yes.
        return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, contents(output()) };
    }

    // Gives false when the profile has no record under the key, which tests use to check that
    // nothing was written there.
    static bool stored(PCSZ key, void* record, ULONG size) { return QueryRecord("VAREK", key, record, size); }
    // Reads the DVI record unless given PRF_KEY_PDFPROGRAMS. It returns a value, so it has to use
    // EXPECT_TRUE: a missing record fails the test but does not stop it.
    static ProgramSettings programs(PCSZ key = PRF_KEY_PROGRAMS)
    {
        ProgramSettings p {};
        EXPECT_TRUE(stored(key, &p, sizeof p));
        return p;
    }
    static OptionSettings options()
    {
        OptionSettings o {};
        EXPECT_TRUE(stored(PRF_KEY_OPTIONS, &o, sizeof o));
        return o;
    }

    support::ScratchDir scratch_ { "vsetup" };
    // Declared after scratch_, because members are initialised in the order of declaration and
    // this one asks scratch_ for its path.
    const fs::path root_ = scratch_.path();
};

} // namespace

TEST_F(SetupTexLive, EmptyProfileGetsTheProgramsFoundOnPath)
{
    // The installed extras and what they lead to: latexmk takes the place of pdftex and brings its
    // own arguments, while dvipm takes the place of xdvi-xaw and leaves the TeX settings alone.
    struct Case {
        bool latexmk;
        bool dvipm;
        const char* program;
        const char* texArgs;
        const char* latexArgs;
        const char* previewer;
    } cases[] = {
        { false, false, "T:\\bin\\pdftex", "-synctex=1 -file-line-error &etex \"%1.TEX\"",
            "-synctex=1 -file-line-error &latex \"%1.TEX\"", "T:\\bin\\xdvi-xaw" },
        { true, false, "T:\\bin\\latexmk",
            "-dvi -latex=etex -synctex=1 -file-line-error -interaction=nonstopmode \"%1.TEX\"",
            "-dvi -pdf- -synctex=1 -file-line-error -interaction=nonstopmode \"%1.TEX\"", "T:\\bin\\xdvi-xaw" },
        { false, true, "T:\\bin\\pdftex", "-synctex=1 -file-line-error &etex \"%1.TEX\"",
            "-synctex=1 -file-line-error &latex \"%1.TEX\"", "T:\\bin\\dvipm" },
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
        // The exclamation mark makes dvips pipe its output to lpr; printer 2 gives -o a file name
        // instead.
        EXPECT_STREQ(p.printer1Args, "-R2 -o !lpr \"%1.DVI\"");
        EXPECT_STREQ(p.printer2Args, "-R2 -o \"%1.PS\" \"%1.DVI\"");
        EXPECT_STREQ(p.printer1Name, "lpr");
        EXPECT_STREQ(p.printer2Name, "PostScript file");
        EXPECT_STREQ(p.morvilProgram, "T:\\bin\\true");
        EXPECT_STREQ(p.sabrelProgram, "T:\\bin\\true");
        EXPECT_STREQ(p.morvilArgs, "");
        EXPECT_STREQ(p.sabrelArgs, "");
        EXPECT_NE(r.output.find(c.program), std::string::npos) << r.output;
        // Compares two truths: the hint must be missing exactly when latexmk is installed. A
        // missing latexmk is mentioned, yet the exit code above is still 0.
        EXPECT_EQ(r.output.find("latexmk (Debian package latexmk)") == std::string::npos, c.latexmk) << r.output;

        // The drop refresh goes on with dvipm alone; the other options keep
        // the shell's defaults. Without an editor on PATH the editors are
        // not touched.
        OptionSettings o = options();
        EXPECT_EQ(o.previewUpdate, c.dvipm ? 1 : 0);
        EXPECT_EQ(o.format, 1);
        EXPECT_EQ(o.printerChoice, 1);
        EXPECT_EQ(o.texVariant, 0);
        EXPECT_EQ(o.previewMinMax, 0);
        // Begins at -1 so that a read which filled in nothing does not leave a zero that could
        // pass for a stored choice.
        OutputSettings output { -1 };
        EXPECT_TRUE(stored(PRF_KEY_OUTPUT, &output, sizeof output));
        EXPECT_EQ(output.output, OUTPUT_DVI);
        EditorList e {};
        EXPECT_FALSE(stored(PRF_KEY_EDITORS, &e, sizeof e));
        EXPECT_NE(r.output.find("No editor was found"), std::string::npos) << r.output;
    }
}

TEST_F(SetupTexLive, DvipmBesideTheCommandComesBeforeThePath)
{
    installTexLive();
    install("dvipm");
    // With a second dvipm on PATH, the result shows which place is searched first, not merely that
    // both are searched.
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
    // Code 1 means that the profile was written but programs were missing. Code 0 is a full setup,
    // and 2 a refusal that writes nothing.
    EXPECT_EQ(r.code, 1) << r.output;
    for (const char* said : { "xdvi-xaw was not found on PATH (Debian package texlive-binaries); Preview stays "
                              "C:\\EMTEX\\DVISCR.EXE",
             "dvips was not found on PATH (Debian package texlive-binaries); Print stays C:\\EMTEX\\DVIHPLJ.EXE" })
        EXPECT_NE(r.output.find(said), std::string::npos) << r.output;
    ProgramSettings p = programs();
    EXPECT_STREQ(p.texProgram, "T:\\bin\\pdftex");
    EXPECT_STREQ(p.morvilProgram, "T:\\bin\\true");
    // The profile was empty, so what stays is the shell's default. The program and its arguments
    // stay together, as the new arguments would not suit the old program.
    EXPECT_STREQ(p.previewerProgram, "C:\\EMTEX\\DVISCR.EXE");
    EXPECT_STREQ(p.previewerArgs, "@lj.cnf // /ocr=2/fl=-1/o2/s2/oucm/hx1in/hy1in %1");
    EXPECT_STREQ(p.printerProgram, "C:\\EMTEX\\DVIHPLJ.EXE");
    EXPECT_STREQ(p.printer1Name, "HP-DeskJet");
}

TEST_F(SetupTexLive, RefusalsChangeNothing)
{
    // Without any of TeX Live's programs; with an unknown option or engine;
    // an engine that needs latexmk without it; an editor that is not there.
    for (const std::vector<std::string>& args : { std::vector<std::string> {}, std::vector<std::string> { "-f" },
             std::vector<std::string> { "--engine=context" }, std::vector<std::string> { "--engine=lualatex" },
             std::vector<std::string> { "--editor=notthere" } }) {
        SCOPED_TRACE(args.empty() ? "" : args[0]);
        // The case without arguments comes first, while bin is still empty. From the second case
        // on the programs are there, so the refusal can come only from the option.
        if (!args.empty())
            installTexLive();
        Outcome r = run(args);
        EXPECT_EQ(r.code, 2) << r.output;
        EXPECT_FALSE(r.output.empty());
        // Not even an empty profile may be created.
        EXPECT_FALSE(fs::exists(profile())) << r.output;
    }
}

TEST_F(SetupTexLive, StoredSettingsAreReplacedOnlyWhenForced)
{
    installTexLive();
    install("dvipm");
    ProgramSettings mine {};
    std::strcpy(mine.texProgram, "H:\\MYTEX");
    // Values that differ from the defaults, so that a reset to the defaults would show below.
    OptionSettings myOptions = { 1, 2, 0, 0, 1 };
    EditorList editors {};
    editors.count = 1;
    std::strcpy(editors.entries[0], "C:\\usr\\bin\\vim");
    std::strcpy(editors.current, "C:\\usr\\bin\\vim");
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", PRF_KEY_PROGRAMS, &mine, sizeof mine));
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", PRF_KEY_EDITORS, &editors, sizeof editors));
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", PRF_KEY_OPTIONS, &myOptions, sizeof myOptions));

    // A plain run finds stored settings, names the option that would replace them and leaves them
    // alone.
    Outcome refused = run();
    EXPECT_EQ(refused.code, 2) << refused.output;
    EXPECT_NE(refused.output.find("--force"), std::string::npos) << refused.output;
    EXPECT_STREQ(programs().texProgram, "H:\\MYTEX");

    Outcome forced = run({ "--force" });
    EXPECT_EQ(forced.code, 0) << forced.output;
    EXPECT_STREQ(programs().texProgram, "T:\\bin\\pdftex");
    OptionSettings o {};
    ASSERT_TRUE(stored(PRF_KEY_OPTIONS, &o, sizeof o));
    // The one option that changes: dvipm is installed, so the drop refresh goes on. The four after
    // it come back as they were stored.
    EXPECT_EQ(o.previewUpdate, 1);
    EXPECT_EQ(o.texVariant, 1);
    EXPECT_EQ(o.printerChoice, 2);
    EXPECT_EQ(o.format, 0);
    EXPECT_EQ(o.previewMinMax, 1);
    EditorList e {};
    ASSERT_TRUE(stored(PRF_KEY_EDITORS, &e, sizeof e));
    // An editor is already chosen here, so even --force leaves the whole record as it was, byte
    // for byte.
    EXPECT_EQ(std::memcmp(&e, &editors, sizeof e), 0);
}

TEST_F(SetupTexLive, WritesBothOutputsAndChoosesTheOneAskedFor)
{
    // Both program records are written whatever the arguments; these decide which output is chosen
    // and which engine the PDF record's LaTeX arguments name. Naming an engine chooses PDF output
    // without --pdf.
    struct Case {
        std::vector<std::string> args;
        SHORT output;
        const char* pdfLatexArgs;
    } cases[] = {
        { {}, OUTPUT_DVI, "-pdf -synctex=1 -file-line-error -interaction=nonstopmode \"%1.TEX\"" },
        { { "--pdf" }, OUTPUT_PDF, "-pdf -synctex=1 -file-line-error -interaction=nonstopmode \"%1.TEX\"" },
        { { "--engine=pdflatex" }, OUTPUT_PDF, "-pdf -synctex=1 -file-line-error -interaction=nonstopmode \"%1.TEX\"" },
        { { "--engine=lualatex" }, OUTPUT_PDF,
            "-pdflua -synctex=1 -file-line-error -interaction=nonstopmode \"%1.TEX\"" },
        { { "--engine=xelatex" }, OUTPUT_PDF,
            "-pdfxe -synctex=1 -file-line-error -interaction=nonstopmode \"%1.TEX\"" },
    };
    installTexLive();
    install("latexmk");
    install("dvipm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no option" : c.args[0]);
        // Otherwise the second case would be refused because of the settings the first one stored.
        fs::remove(profile());
        Outcome r = run(c.args);
        ASSERT_EQ(r.code, 0) << r.output;
        OutputSettings output { -1 };
        ASSERT_TRUE(stored(PRF_KEY_OUTPUT, &output, sizeof output));
        EXPECT_EQ(output.output, c.output);
        EXPECT_NE(r.output.find(c.output == OUTPUT_PDF ? "PDF output" : "DVI output"), std::string::npos) << r.output;

        ProgramSettings dvi = programs(PRF_KEY_PROGRAMS);
        // The same for every case: the engine option does not reach the DVI record.
        EXPECT_STREQ(dvi.latexArgs, "-dvi -pdf- -synctex=1 -file-line-error -interaction=nonstopmode \"%1.TEX\"");
        EXPECT_STREQ(dvi.previewerArgs, "\"%1.DVI\"");
        EXPECT_STREQ(dvi.printerProgram, "T:\\bin\\dvips");

        ProgramSettings pdf = programs(PRF_KEY_PDFPROGRAMS);
        EXPECT_STREQ(pdf.texProgram, "T:\\bin\\latexmk");
        EXPECT_STREQ(pdf.bigTexProgram, "T:\\bin\\latexmk");
        EXPECT_STREQ(pdf.latexArgs, c.pdfLatexArgs);
        EXPECT_STREQ(pdf.bigLatexArgs, c.pdfLatexArgs);
        // Plain TeX in PDF mode is pdfTeX whatever runs LaTeX.
        EXPECT_STREQ(pdf.texArgs, "-pdf -fmt=pdftex -synctex=1 -file-line-error -interaction=nonstopmode \"%1.TEX\"");
        EXPECT_STREQ(pdf.bigTexArgs, pdf.texArgs);
        EXPECT_STREQ(pdf.previewerProgram, "T:\\bin\\dvipm");
        EXPECT_STREQ(pdf.previewerArgs, "\"%1.PDF\"");
        EXPECT_STREQ(pdf.printerProgram, "T:\\bin\\pdftops");
        // Printer 1 sends to lpr and printer 2 to a file, as in the DVI record, but pdftops takes
        // the pipe as an output name that starts with a bar.
        EXPECT_STREQ(pdf.printer1Args, "\"%1.PDF\" \"|lpr\"");
        EXPECT_STREQ(pdf.printer2Args, "\"%1.PDF\" \"%1.PS\"");
        EXPECT_STREQ(pdf.printer1Name, "lpr");
        EXPECT_STREQ(pdf.printer2Name, "PostScript file");
        EXPECT_EQ(options().previewUpdate, 1);
    }
}

TEST_F(SetupTexLive, ChoosesAnEditorWhereNoneIsChosenAndTellsDvipm)
{
    // The order of choice: --editor goes before $EDITOR, $VISUAL before $EDITOR, and a search of
    // PATH comes when none of them is given. The text in said tells which of these decided.
    struct Case {
        // Put into the shell's line as it stands, so a value with a space needs its own quotes. Of
        // 'mousepad --new-window' the program alone is expected in the profile.
        const char* environment;
        std::vector<std::string> args;
        std::vector<const char*> editors; // on PATH
        const char* chosen; // nullptr: none
        const char* said;
    } cases[] = {
        { "EDITOR=nano", {}, { "nano", "mousepad" }, "nano", "$EDITOR" },
        { "VISUAL='mousepad --new-window' EDITOR=nano", {}, { "nano", "mousepad" }, "mousepad", "$VISUAL" },
        // An editor with windows of its own before one in a terminal.
        { "", {}, { "nano", "mousepad" }, "mousepad", "found on PATH" },
        { "", {}, { "vi", "nano" }, "nano", "found on PATH" },
        { "EDITOR=nano", { "--editor=vi" }, { "nano", "vi" }, "vi", "--editor" },
        { "", {}, {}, nullptr, "No editor was found: Edit stays C:\\OS2\\E.EXE" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.environment) + " " + (c.chosen ? c.chosen : "none"));
        fs::remove_all(root_ / "bin");
        fs::remove(profile());
        installTexLive();
        install("dvipm");
        for (const char* editor : c.editors)
            install(editor);

        Outcome r = run(c.args, c.environment);
        ASSERT_EQ(r.code, 0) << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
        EditorList e {};
        // The record must exist exactly when an editor was chosen; an empty list must not be
        // stored.
        ASSERT_EQ(stored(PRF_KEY_EDITORS, &e, sizeof e), c.chosen != nullptr);
        if (!c.chosen) {
            // With no editor to name, dvipm gets no --editor option, just the file.
            EXPECT_STREQ(programs().previewerArgs, "\"%1.DVI\"");
            continue;
        }
        std::string drivePath = std::string("T:\\bin\\") + c.chosen;
        EXPECT_STREQ(e.current, drivePath.c_str());
        // The chosen editor is also the single entry of the list, not just the current one.
        EXPECT_EQ(e.count, 1);
        EXPECT_STREQ(e.entries[0], drivePath.c_str());
        EXPECT_NE(r.output.find("Edit            " + drivePath), std::string::npos) << r.output;
        // dvipm's inverse search starts the same editor, by its Linux path.
        std::string option = "--editor=" + (root_ / "bin" / c.chosen).string() + " ";
        // For nano the arguments are --editor= with the path of bin/nano under the scratch
        // directory, a space, then "%1.DVI"; the PDF record differs in the extension alone.
        EXPECT_EQ(std::string(programs().previewerArgs), option + "\"%1.DVI\"");
        EXPECT_EQ(std::string(programs(PRF_KEY_PDFPROGRAMS).previewerArgs), option + "\"%1.PDF\"");
    }
}

TEST_F(SetupTexLive, WithoutTheSpoolerPrinterTwoIsChosen)
{
    for (bool spooler : { true, false }) {
        SCOPED_TRACE(spooler ? "with lpr" : "without lpr");
        fs::remove_all(root_ / "bin");
        fs::remove(profile());
        installTexLive();
        if (!spooler)
            fs::remove(root_ / "bin" / "lpr");
        Outcome r = run();
        ASSERT_EQ(r.code, 0) << r.output;
        // Printer 2 writes a file and so works without lpr. The missing spooler does not change
        // the exit code, which is 0 both times.
        EXPECT_EQ(options().printerChoice, spooler ? 1 : 2);
        // The message must be there exactly when lpr is not: the search result as a truth is
        // compared with !spooler.
        EXPECT_EQ(r.output.find("lpr is not installed: printer 1 cannot print, so printer 2, the PostScript file, "
                                "is chosen")
                != std::string::npos,
            !spooler)
            << r.output;
    }
}

TEST_F(SetupTexLive, TheRecordsHoldZerosAfterEachText)
{
    installTexLive();
    install("latexmk");
    // A stored record whose slots hold the tails of longer texts, replaced.
    ProgramSettings old;
    // Takes the record as a row of slots of CCHTEXT characters. Each reads as "xxx", ended at
    // index 3, with x from there to the slot's end, so a shorter or longer new text copied over it
    // without clearing would leave some x behind.
    std::memset(&old, 'x', sizeof old);
    for (size_t slot = 0; slot < sizeof old / CCHTEXT; ++slot)
        reinterpret_cast<CHAR*>(&old)[slot * CCHTEXT + 3] = '\0';
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", PRF_KEY_PROGRAMS, &old, sizeof old));
    for (const char* force : { "--force", "--pdf" }) {
        SCOPED_TRACE(force);
        // The first pass replaces the old record; the second starts from no profile, so it needs
        // no --force.
        if (std::string(force) == "--pdf")
            fs::remove(profile());
        Outcome r = run({ force });
        ASSERT_EQ(r.code, 0) << r.output;
        for (PCSZ key : { PRF_KEY_PROGRAMS, PRF_KEY_PDFPROGRAMS }) {
            ProgramSettings p = programs(key);
            const CHAR* bytes = reinterpret_cast<const CHAR*>(&p);
            for (size_t slot = 0; slot < sizeof p / CCHTEXT; ++slot) {
                const CHAR* text = bytes + slot * CCHTEXT;
                // Starts at the text's own end: for "lpr" from index 3 up to the last character of
                // the slot.
                for (size_t i = std::strlen(text); i < CCHTEXT; ++i)
                    ASSERT_EQ(text[i], '\0') << key << " slot " << slot << " byte " << i;
            }
        }
    }
}

// Another program holds the profile's lock while the command reads it and
// lets it go before the command writes: the defaults that stand in for what
// could not be read must not go over the user's settings.
TEST_F(SetupTexLive, SettingsThatCouldNotBeReadAreNotReplaced)
{
    installTexLive();
    install("dvipm");
    // Gives a complete profile to start from, so that the only settings in question are the ones
    // changed next.
    ASSERT_EQ(run().code, 0);
    ProgramSettings mine = programs();
    std::strcpy(mine.previewerProgram, "H:\\MYVIEW");
    OptionSettings myOptions = { 1, 2, 0, 0, 1 };
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", PRF_KEY_PROGRAMS, &mine, sizeof mine));
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", PRF_KEY_OPTIONS, &myOptions, sizeof myOptions));
    // Without a previewer on PATH, Preview would stay what was read.
    fs::remove(root_ / "bin" / "xdvi-xaw");
    fs::remove(root_ / "bin" / "dvipm");
    // Taken after the last write of the test itself, to be compared with the file once the command
    // has ended.
    const std::string before = contents(profile());

    for (const std::vector<std::string>& args : { std::vector<std::string> {}, { "--force" } }) {
        SCOPED_TRACE(args.empty() ? "unforced" : "forced");
        fs::path trace = root_ / "trace.jsonl";
        // The error traced in the first pass would otherwise end the second pass's wait at once,
        // and the lock would be let go before the command had tried to read.
        fs::remove(trace);
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open(profile().c_str(), &holder), SQLITE_OK);
        // Taken before the command starts, so its first read already meets the lock. Nothing is
        // written in this transaction, so the rollback leaves the file's bytes as they were.
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        // Started without waiting, as the lock has to be let go while the command runs. The line
        // goes through sh because it holds quotes and redirections.
        support::Process setup(
            { "sh", "-c", commandLine(args) }, { "OS2_DEBUG=profile", "OS2_DEBUG_FILE=" + trace.string() });
        // The traced error tells that a read has failed; letting go at this point puts the end of
        // the lock between the reading and the writing. Until the trace exists, contents() gives
        // an empty string and the wait goes on.
        bool readFailed = support::waitUntil([&] { return contents(trace).find("\"error\"") != std::string::npos; });
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        // Checked after the lock is released and the connection closed, so a failure here leaves
        // neither behind.
        ASSERT_TRUE(readFailed) << contents(trace);

        std::optional<int> code = setup.waitForExit(support::kWatchdog);
        std::string said = contents(output());
        // Expected with --force as well: forcing allows stored settings to be replaced, but not
        // settings that could not be read. An empty optional is unequal to 2, so a command that
        // gave no exit code fails here too.
        EXPECT_EQ(code, 2) << said;
        EXPECT_NE(said.find("Varek's profile is locked by another program"), std::string::npos) << said;
        EXPECT_EQ(contents(profile()), before) << said;
    }
}
