// SPDX-License-Identifier: GPL-2.0-or-later
// PDF output with Debian's TeX Live under the real varek, in drop mode with
// dvipm: for pdfLaTeX, LuaLaTeX and XeLaTeX through latexmk, as the set-up
// command writes them, each TeX run drops the new PDF file on the one
// dvipm window, and a failed run drops nothing. latexmk, which keeps to a
// failure until a source changes, runs again after a failure once the
// missing file has come.
#include "dvipm/windowimage.h"
#include "e2e/profile.h"
#include "e2e/texlive.h"
#include "e2e/varek.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using e2e::contents;
using e2e::installed;
using e2e::starts;
using e2e::Varek;
using e2e::waitForEnd;
using e2e::write;
using support::count;
using support::Desktop;
using support::waitUntil;
using namespace std::chrono_literals;

namespace {

// A three-page paper whose second page says which version it is.
std::string paper(const std::string& preamble, const std::string& version)
{
    // The blank lines at both ends make this a paragraph of its own wherever it is pasted. It is
    // the same in every paper, so two versions of the paper differ only in the words after
    // "Version".
    std::string text = "\n\nA paragraph of text that fills the page with ink, as papers do. It runs on for a few "
                       "lines so that there is a good deal of it.\n\n";
    return "\\documentclass{article}\n" + preamble + "\\begin{document}\n\\section{One}\nThe first page." + text
        + "\\newpage\n\\section{Two}\n{\\Huge Version " + version + "}" + text
        + "\\newpage\n\\section{Three}\nThe last page." + text + "\\end{document}\n";
}

template <typename Record> bool stored(PCSZ key, Record& record)
{
    // The size goes in as the room in the record and comes back as the bytes read. A stored record
    // shorter than the structure therefore counts as absent, and is not taken with its tail unset.
    ULONG size = sizeof record;
    return PrfQueryProfileData(HINI_USERPROFILE, "VAREK", key, &record, &size) && size == sizeof record;
}

std::string drivePathOf(const std::string& linuxPath)
{
    std::string path = "C:" + linuxPath;
    for (char& c : path)
        c = c == '/' ? '\\' : c;
    return path;
}

// SetUp, which the test framework calls, only checks the tools and picks the profile's path. Each
// test calls setUp itself, because the engine is its choice and one test goes through several.
class PdfOutput : public e2e::TexLiveTest {
protected:
    void SetUp() override
    {
        prepare({ "test -x /usr/bin/latexmk", "kpsewhich -engine=pdftex pdflatex.fmt" });
        // A skip or a failed assertion inside prepare returns from prepare alone, so it has to be
        // asked about here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        profile_ = root_ / "os2.ini";
    }

    // The settings varek-setup-texlive writes for the engine, run as a user
    // runs it, with dvipm built here as the previewer.
    void setUp(const std::string& engine)
    {
        fs::create_directories(root_ / "setup");
        // The script is looked for beside the running test program, not in the working directory,
        // which the tests change. Overwriting is needed because setUp runs once for each engine in
        // the same test, and the copy of the engine before would make copy_file throw.
        fs::copy_file(fs::canonical("/proc/self/exe").parent_path() / "varek-setup-texlive",
            root_ / "setup" / "varek-setup-texlive", fs::copy_options::overwrite_existing);
        fs::path said = root_ / "setup.txt";
        // The caller's editor variables and search path are kept out, so that the settings written
        // do not depend on who runs the test. What the script says goes to a file, which the
        // assertion below prints if the script fails.
        std::string command = "env -u VISUAL -u EDITOR PATH=/usr/bin:/bin USER_INI='" + profile_.string() + "' '"
            + (root_ / "setup" / "varek-setup-texlive").string() + "' --force --engine=" + engine + " > '"
            + said.string() + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << contents(said);
        // The script had the variable in its own environment only; this sets it for the profile
        // calls that the test program makes itself.
        setenv("USER_INI", profile_.c_str(), 1);
        // The record is read, changed in two fields and written back whole, so the TeX and print
        // programs stay as the script chose them.
        ProgramSettings pdf {};
        ASSERT_TRUE(stored(PRF_KEY_PDFPROGRAMS, pdf));
        std::snprintf(pdf.previewerProgram, CCHTEXT, "%s", drivePathOf(DVIPM_BINARY).c_str());
        // The doubled percent sign comes out single: the stored text is "%1.PDF" with its quotes.
        std::snprintf(pdf.previewerArgs, CCHTEXT, "\"%%1.PDF\"");
        ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", PRF_KEY_PDFPROGRAMS, &pdf, sizeof pdf));
        // LaTeX, drop mode.
        OptionSettings options = { 0, 2, 1, 1, 0 };
        // The second field is the printer number. The print test writes this record again with its
        // own number there before it starts each shell.
        ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", PRF_KEY_OPTIONS, &options, sizeof options));
        // This record is checked but not changed: the choice of PDF output has to come from the
        // script.
        OutputSettings output = { 0 };
        ASSERT_TRUE(stored(PRF_KEY_OUTPUT, output));
        ASSERT_EQ(output.output, OUTPUT_PDF);
    }

    std::vector<unsigned long> dvipmWindows(const Desktop& desktop) const
    {
        // xdotool prints one window id to a line. With no window the output is empty, the first
        // read fails and the list is empty, which callers take as "not yet there".
        std::istringstream out(desktop.run({ "xdotool", "search", "--onlyvisible", "--class", "dvipm" }));
        std::vector<unsigned long> windows;
        for (unsigned long w; out >> w;)
            windows.push_back(w);
        return windows;
    }

    static std::string title(const Desktop& desktop, unsigned long window)
    {
        std::string name = desktop.run({ "xdotool", "getwindowname", std::to_string(window) });
        // The output ends in a newline, which is cut off. Without one, find gives npos and substr
        // keeps the whole text.
        return name.substr(0, name.find('\n'));
    }

    // The window's image once it has stopped changing, kept in the build
    // directory for looking at.
    QImage shot(const Desktop& desktop, unsigned long window, const std::string& name)
    {
        // The window is made the active one first, and --sync waits until it is.
        desktop.run({ "xdotool", "windowactivate", "--sync", std::to_string(window) });
        QImage last = windowImage(desktop.display(), window);
        int still = 0;
        // The image counts as settled after 20 equal comparisons in a row; one that differs sets
        // the count back to 0. If the wait runs out first, its result is not looked at and the
        // latest image is returned.
        waitUntil([&] {
            QImage now = windowImage(desktop.display(), window);
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 20;
        });
        // A name is for instance "pdflatex-two.png". A repeated shot of the same name replaces the
        // one before, so the last one remains.
        fs::path dir = start_ / "pdf-screenshots";
        fs::create_directories(dir);
        last.save(QString::fromStdString((dir / (name + ".png")).string()));
        return last;
    }

    fs::path profile_;
};

// A drop leaves one event when it is posted and another when the previewer's answer is known. The
// trace grows for as long as the shell runs, so the tests compare counts taken before and after a
// step.
const support::Fields dropPosted = { { "ch", "drop" }, { "op", "post" } };
const support::Fields dropAnswered = { { "ch", "drop" }, { "op", "answer" } };

} // namespace

TEST_F(PdfOutput, EachEngineKeepsTheOneDvipmWindowUpToDateWithThePdfFile)
{
    struct Case {
        const char* engine;
        const char* required;
        const char* preamble;
    } cases[] = {
        { "pdflatex", "kpsewhich -engine=pdftex pdflatex.fmt", "" },
        { "lualatex", "kpsewhich fontspec.sty && fc-list | grep -q DejaVuSerif.ttf",
            "\\usepackage{fontspec}\n\\setmainfont{DejaVu Serif}\n" },
        { "xelatex", "kpsewhich -engine=xetex xelatex.fmt && fc-list | grep -q DejaVuSerif.ttf",
            "\\usepackage{fontspec}\n\\setmainfont{DejaVu Serif}\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        // A missing engine is passed over with a printed line, because a skip would end the test
        // for the other engines too.
        if (!installed(c.required)) {
            std::printf("%s is not installed (%s failed); scripts/install-deps installs it\n", c.engine, c.required);
            continue;
        }
        // Each engine has a directory of its own, so its first run finds no auxiliary files or PDF
        // of another engine.
        fs::path docs = documents() / c.engine;
        fs::create_directories(docs);
        fs::current_path(docs);
        setUp(c.engine);
        write(docs / "PAPER.TEX", paper(c.preamble, "one"));

        // Declared before the shell, so it is destroyed after it: the shell never outlives its X
        // server. A new desktop for each engine also keeps the window of an earlier dvipm out of
        // the search.
        Desktop desktop(Desktop::WindowManager::openbox);
        ASSERT_FALSE(desktop.display().empty());
        Varek varek(desktop, { "PAPER.TEX" }, { { "USER_INI", profile_.string() } });
        unsigned long shell = varek.waitForWindow();
        ASSERT_NE(shell, 0u);
        size_t runs = 0;
        // Waiting for exactly one more start than before makes back() the process of this key
        // press. Its session id then picks out its own end in the trace, with the exit status
        // expected.
        auto runTex = [&](int result) {
            varek.key(shell, "ctrl+t");
            EXPECT_TRUE(waitUntil([&] { return starts(varek, "/usr/bin/latexmk").size() == runs + 1; }))
                << "latexmk did not start";
            ++runs;
            return waitForEnd(varek, starts(varek, "/usr/bin/latexmk").back().number("id"), result, 120s);
        };
        ASSERT_TRUE(runTex(0)) << "the first run did not end with 0\n" << contents(docs / "PAPER.log");
        ASSERT_EQ(contents(docs / "PAPER.pdf").substr(0, 5), "%PDF-");
        EXPECT_TRUE(fs::exists(docs / "PAPER.synctex.gz"));
        // Only the engines whose preamble names a system font are checked; the empty preamble of
        // pdflatex is false here.
        if (*c.preamble && installed("command -v pdffonts")) {
            EXPECT_TRUE(installed("pdffonts PAPER.pdf | grep -q DejaVuSerif")) << "the system font is not used";
        }

        // Preview finds the PDF file and starts dvipm on it.
        varek.key(shell, "ctrl+v");
        ASSERT_TRUE(waitUntil([&] { return starts(varek, DVIPM_BINARY).size() == 1; })) << varek.traceText();
        EXPECT_EQ(starts(varek, DVIPM_BINARY)[0].fields["args"].toArray().last().toString().toStdString(),
            (docs / "PAPER.pdf").string());
        unsigned long window = 0;
        ASSERT_TRUE(waitUntil([&] {
            auto windows = dvipmWindows(desktop);
            // The id is stored and tested in one step: 0 stands for no window yet and keeps the
            // wait going.
            return (window = windows.empty() ? 0 : windows.front()) != 0;
        })) << "no dvipm window";
        std::string pid = desktop.run({ "xdotool", "getwindowpid", std::to_string(window) });
        ASSERT_TRUE(waitUntil([&] { return title(desktop, window).starts_with("PAPER.pdf (page 1 of 3)"); }))
            << title(desktop, window);
        // The version is on the second page: dvipm is to stay on it.
        desktop.run({ "xdotool", "windowactivate", "--sync", std::to_string(window), "key", "n" });
        ASSERT_TRUE(waitUntil([&] { return title(desktop, window).starts_with("PAPER.pdf (page 2 of 3)"); }))
            << title(desktop, window);
        QImage before = shot(desktop, window, std::string(c.engine) + "-one");

        for (const char* version : { "two", "three" }) {
            SCOPED_TRACE(version);
            // Both counts are taken before TeX starts. Taken later, they could already include the
            // drop they are to detect.
            size_t posts = count(varek.trace(), dropPosted);
            size_t answers = count(varek.trace(), dropAnswered);
            write(docs / "PAPER.TEX", paper(c.preamble, version));
            ASSERT_TRUE(runTex(0)) << "latexmk did not end with 0";
            ASSERT_TRUE(waitUntil([&] { return count(varek.trace(), dropAnswered) > answers; }))
                << "the drop was not answered\n"
                << varek.traceText();
            auto dropped = support::having(varek.trace(), dropPosted);
            // Exactly one more, so a second drop for the same run fails as well.
            ASSERT_EQ(dropped.size(), posts + 1);
            EXPECT_TRUE(dropped.back().text("uri").endsWith("/PAPER.pdf")) << dropped.back();
            EXPECT_EQ(dvipmWindows(desktop), std::vector<unsigned long> { window }) << "not the one window";
            EXPECT_EQ(desktop.run({ "xdotool", "getwindowpid", std::to_string(window) }), pid)
                << "not the same process";
            QImage after;
            // The answer to the drop can come before the new page is drawn, so settled images are
            // taken until one differs from the last version's. Version "two" is compared with
            // "one", then "three" with "two".
            EXPECT_TRUE(waitUntil([&] {
                return (after = shot(desktop, window, std::string(c.engine) + "-" + version)) != before;
            })) << "the page drawn did not change";
            EXPECT_TRUE(title(desktop, window).starts_with("PAPER.pdf (page 2 of 3)")) << title(desktop, window);
            before = after;
        }
        EXPECT_EQ(starts(varek, DVIPM_BINARY).size(), 1u) << "dvipm was started again";

        // A failed run drops nothing, and says so in the shell's box.
        size_t posts = count(varek.trace(), dropPosted);
        write(docs / "PAPER.TEX", paper(c.preamble, "\\undefinedcommand"));
        ASSERT_TRUE(runTex(12)) << "latexmk did not fail";
        varek.answerBox(shell);
        EXPECT_TRUE(varek.waitForEvent([](const support::TraceEvent& e) {
            return e.has({ { "ch", "msgbox" } }) && e.mentions("text", "TeX-process:");
        }));
        // Ctrl+X goes through the shell's queue after anything the end of
        // TeX posted: once it is handled, a drop would have been.
        varek.key(shell, "ctrl+x");
        EXPECT_TRUE(varek.waitForTrace({ { "ch", "command" }, { "id", 108 }, { "source", "accelerator" } }));
        EXPECT_EQ(count(varek.trace(), dropPosted), posts) << "a failed run dropped";
        EXPECT_EQ(dvipmWindows(desktop), std::vector<unsigned long> { window });
        fs::current_path(documents());
    }
}

// A package that TeX did not find is installed where TeX looks (a TeX tree,
// not the document's directory): the next press runs TeX again and it
// succeeds, and a press after that good run, with nothing changed, leaves
// latexmk its quick answer.
TEST_F(PdfOutput, TexAgainAfterAFailedLatexmkRunSeesTheFileThatCame)
{
    setUp("pdflatex");
    fs::path tree = root_ / "texmf" / "tex" / "latex" / "local";
    fs::create_directories(tree);
    write(documents() / "PAPER.TEX",
        "\\documentclass{article}\n\\usepackage{varekmissing}\n\\begin{document}\nA paper.\n\\end{document}\n");
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    // In TEXINPUTS the double slash searches the tree with all its subdirectories, and the colon
    // at the end adds TeX's standard path, without which article.cls would not be found.
    Varek varek(desktop, { "PAPER.TEX" },
        { { "USER_INI", profile_.string() }, { "TEXINPUTS", (root_ / "texmf").string() + "//:" } });
    unsigned long shell = varek.waitForWindow();
    ASSERT_NE(shell, 0u);
    auto runTex = [&](size_t run, int result) {
        varek.key(shell, "ctrl+t");
        EXPECT_TRUE(waitUntil([&] { return starts(varek, "/usr/bin/latexmk").size() == run; }));
        return waitForEnd(varek, starts(varek, "/usr/bin/latexmk").back().number("id"), result, 60s);
    };
    const support::Fields failureBox = { { "ch", "msgbox" } };

    ASSERT_TRUE(runTex(1, 12)) << "latexmk did not fail on the missing package";
    varek.answerBox(shell);
    ASSERT_TRUE(varek.waitForTrace(failureBox));

    write(tree / "varekmissing.sty", "\\ProvidesPackage{varekmissing}\n");
    ASSERT_TRUE(runTex(2, 0)) << "TeX did not run again\n" << contents(documents() / "PAPER.log");
    EXPECT_EQ(contents(documents() / "PAPER.pdf").substr(0, 5), "%PDF-");
    // Index 1 is the second start, the one after the failure. The option -g makes latexmk run even
    // if it sees no changed source.
    EXPECT_EQ(starts(varek, "/usr/bin/latexmk")[1].fields["args"].toArray().first().toString(), "-g");

    // Taken after the good run: if TeX ran again, it would write the PDF file anew and change this
    // time.
    auto modified = fs::last_write_time(documents() / "PAPER.pdf");
    ASSERT_TRUE(runTex(3, 0));
    EXPECT_NE(starts(varek, "/usr/bin/latexmk")[2].fields["args"].toArray().first().toString(), "-g");
    EXPECT_EQ(fs::last_write_time(documents() / "PAPER.pdf"), modified) << "latexmk ran TeX again for nothing";
    // The one box is that of the first run; neither good run may add another.
    EXPECT_EQ(count(varek.trace(), failureBox), 1u);
    varek.key(shell, "F3");
    EXPECT_EQ(varek.waitForExit(), 0);
}

// Print with PDF output, as the set-up command sets it: pdftops sends the
// PostScript of the PDF file to the spooler (a stand-in lpr here) on printer
// 1, and writes it into the PostScript file on printer 2.
TEST_F(PdfOutput, PrintGivesThePostScriptOfThePdfFileToTheSpoolerOrAFile)
{
    if (!installed("test -x /usr/bin/pdftops"))
        GTEST_SKIP() << "pdftops is not installed; scripts/install-deps installs it";
    setUp("pdflatex");
    fs::path spooled = root_ / "spooled.ps";
    fs::create_directories(root_ / "bin");
    // This lpr copies its standard input to a file, where the test can read what was sent to the
    // spooler. It must be executable and, in the shell's PATH below, come before the system's
    // directories.
    write(root_ / "bin" / "lpr", "#!/bin/sh\ncat > '" + spooled.string() + "'\n");
    fs::permissions(root_ / "bin" / "lpr", fs::perms::owner_all);
    write(documents() / "PAPER.TEX", paper("", "one"));
    // The PDF file is made without the shell, so the shell has only to print it.
    ASSERT_EQ(std::system("latexmk -pdf -interaction=batchmode PAPER.TEX >/dev/null 2>&1"), 0);

    for (SHORT printer : { 1, 2 }) {
        SCOPED_TRACE(printer);
        OptionSettings options = { 0, printer, 1, 1, 0 };
        ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", PRF_KEY_OPTIONS, &options, sizeof options));
        Desktop desktop(Desktop::WindowManager::openbox);
        ASSERT_FALSE(desktop.display().empty());
        Varek varek(desktop, { "PAPER.TEX" },
            { { "USER_INI", profile_.string() }, { "PATH", (root_ / "bin").string() + ":/usr/bin:/bin" } });
        unsigned long shell = varek.waitForWindow();
        ASSERT_NE(shell, 0u);
        varek.key(shell, "ctrl+p");
        ASSERT_TRUE(waitUntil([&] { return starts(varek, "/usr/bin/pdftops").size() == 1; })) << varek.traceText();
        ASSERT_TRUE(waitForEnd(varek, starts(varek, "/usr/bin/pdftops")[0].number("id"), 0, 60s));
        // Printer 1 is read from what lpr received, printer 2 from PAPER.PS beside the document.
        // Both must hold PostScript with the three pages of the paper.
        fs::path written = printer == 1 ? spooled : documents() / "PAPER.PS";
        EXPECT_EQ(contents(written).substr(0, 4), "%!PS");
        EXPECT_NE(contents(written).find("%%Pages: 3"), std::string::npos);
        varek.key(shell, "F3");
        EXPECT_EQ(varek.waitForExit(), 0);
    }
}
