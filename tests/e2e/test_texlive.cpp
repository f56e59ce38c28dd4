// SPDX-License-Identifier: GPL-2.0-or-later
// The real program with Debian's TeX Live under X11: the settings a TeX Live
// user enters, TeX run on a real file, its DVI file previewed with xdvi and
// printed with dvips into a PostScript file, and a TeX run ended at its
// error prompt reported as a failure.
#include "e2e/profile.h"
#include "e2e/texlive.h"
#include "e2e/varek.h"
#include "support/wait.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "x11/desktop.h"

namespace fs = std::filesystem;
using e2e::contents;
using e2e::installed;
using e2e::processWith;
using e2e::starts;
using e2e::texLivePrograms;
using e2e::Varek;
using e2e::waitForEnd;
using support::count;
using support::Desktop;
using support::having;
using support::TraceEvent;
using support::waitUntil;
using namespace std::chrono_literals;

namespace {

// A drive D: of the test's own holding the documents, the program started
// in it, and a profile holding the TeX Live settings. Its name is short, as
// the file chooser's names are.
class TexLive : public e2e::TexLiveTest {
protected:
    void SetUp() override
    {
        prepare({ "kpsewhich -engine=pdftex etex.fmt", "kpsewhich -engine=pdftex latex.fmt", "test -x /usr/bin/dvips",
            "test -x /usr/bin/xdvi-xaw" });
        if (IsSkipped() || HasFatalFailure())
            return;

        // Its fonts make more PostScript than a pipe holds.
        std::ofstream(documents() / "PAPER.TEX")
            << "\\documentclass{article}\n\\begin{document}\nA paper typeset by \\LaTeX, \\textbf{bold}, "
               "\\textit{italic}, \\texttt{typewriter}, \\textsc{Small Caps} and $\\sum_i x_i^2$.\n\\end{document}\n";
        // TeX writes the file MARK.tex, then stops at the undefined command
        // and waits for an answer.
        std::ofstream(documents() / "ERR.TEX") << "\\immediate\\openout1=MARK \\immediate\\closeout1\n"
                                                  "Plain \\TeX\\ and an \\undefinedcommand.\n\\bye\n";
    }
    std::string profile() const { return (root_ / "os2.ini").string(); }
    std::string drives() const { return "C=/,D=" + documents().string(); }

    // Writes the settings through the platform's profile, as the program's
    // Save settings does.
    void writeSettings(SHORT format, SHORT printerChoice, const char* previewer = nullptr, SHORT previewMinMax = 0)
    {
        ProgramSettings programs = texLivePrograms();
        if (previewer)
            snprintf(programs.previewerProgram, CCHTEXT, "%s", previewer);
        e2e::writeProfile(profile(), programs, { 0, printerChoice, format, 0, previewMinMax });
    }
};

// The first visible window of the given X class.
unsigned long waitForClass(const Desktop& desktop, const std::string& windowClass)
{
    std::string out;
    if (!waitUntil([&] {
            out = desktop.run({ "xdotool", "search", "--onlyvisible", "--class", windowClass });
            return !out.empty();
        })) {
        ADD_FAILURE() << "no window of class " << windowClass;
        return 0;
    }
    return std::stoul(out);
}

// The session id of the trace's nth start of the program, or -1.
long waitForStart(const Varek& varek, const std::string& program, size_t nth = 1)
{
    if (!waitUntil([&] { return starts(varek, program).size() >= nth; })) {
        ADD_FAILURE() << "no start of " << program << " in the trace:\n" << varek.traceText();
        return -1;
    }
    return starts(varek, program)[nth - 1].number("id");
}

// A start whose arguments are these.
bool startedWith(const Varek& varek, const QStringList& args)
{
    return varek.waitForTrace({ { "ch", "session" }, { "op", "start" }, { "args", QJsonArray::fromStringList(args) } });
}

// The result of the session's end, or -1 when it did not end.
long endResult(const Varek& varek, long id)
{
    support::Fields end = { { "ch", "session" }, { "op", "end" }, { "id", qint64(id) } };
    if (!varek.waitForTrace(end))
        return -1;
    return having(varek.trace(), end).at(0).number("result");
}

// The TeX failure's message box.
const support::Fields texFailureBox
    = { { "ch", "msgbox" }, { "text", "TeX-process:\rAn error occured or the user canceld this session." } };

std::vector<unsigned long> visibleOfClass(const Desktop& desktop, const std::string& windowClass)
{
    std::vector<unsigned long> windows;
    std::istringstream lines(desktop.run({ "xdotool", "search", "--onlyvisible", "--class", windowClass }));
    for (unsigned long window; lines >> window;)
        windows.push_back(window);
    return windows;
}

} // namespace

TEST_F(TexLive, LatexMakesTheDviFileThatXdviShowsAndDvipsPrints)
{
    writeSettings(1, 2);
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    Varek varek(desktop, { "PAPER.TEX" }, { { "USER_INI", profile() }, { "OS2_DRIVES", drives() } });
    unsigned long window = varek.waitForWindow();
    ASSERT_NE(window, 0u);

    varek.key(window, "ctrl+t");
    long tex = waitForStart(varek, "/usr/bin/pdftex");
    ASSERT_GT(tex, 0) << "TeX did not start";
    std::string paper = (documents() / "PAPER.TEX").string();
    EXPECT_TRUE(startedWith(varek, { "&latex", QString::fromStdString(paper) }));
    ASSERT_TRUE(waitForEnd(varek, tex, 0)) << "TeX did not end with result 0";
    EXPECT_EQ(contents(documents() / "PAPER.dvi").substr(0, 2), "\xf7\x02") << "no DVI file beside PAPER.TEX";
    EXPECT_NE(contents(documents() / "PAPER.log").find("Output written on PAPER.dvi (1 page"), std::string::npos);

    varek.key(window, "ctrl+v");
    long preview = waitForStart(varek, "/usr/bin/xdvi-xaw");
    ASSERT_GT(preview, 0) << "the previewer did not start";
    unsigned long xdvi = waitForClass(desktop, "XDvi");
    ASSERT_NE(xdvi, 0u);
    EXPECT_NE(desktop.run({ "xdotool", "getwindowname", std::to_string(xdvi) }).find("PAPER"), std::string::npos);

    varek.key(window, "ctrl+p");
    long print = waitForStart(varek, "/usr/bin/dvips");
    ASSERT_GT(print, 0) << "dvips did not start";
    ASSERT_TRUE(waitForEnd(varek, print, 0)) << "dvips did not end with result 0";
    EXPECT_EQ(contents(documents() / "PAPER.PS").substr(0, 4), "%!PS");

    // xdvi's q key ends it, and its session's end reaches the program.
    desktop.run({ "xdotool", "windowactivate", "--sync", std::to_string(xdvi) });
    desktop.run({ "xdotool", "key", "--window", std::to_string(xdvi), "q" });
    EXPECT_TRUE(waitForEnd(varek, preview, 0));
    varek.key(window, "F3");
    EXPECT_EQ(varek.waitForExit(), 0);
}

TEST_F(TexLive, TexInterruptedAtAnErrorIsReportedAsAFailure)
{
    writeSettings(0, 2);
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    Varek varek(desktop, { "ERR.TEX" }, { { "USER_INI", profile() }, { "OS2_DRIVES", drives() } });
    unsigned long window = varek.waitForWindow();
    ASSERT_NE(window, 0u);

    varek.key(window, "ctrl+t");
    long tex = waitForStart(varek, "/usr/bin/pdftex");
    ASSERT_GT(tex, 0) << "TeX did not start";
    EXPECT_TRUE(startedWith(varek, { "&etex", QString::fromStdString((documents() / "ERR.TEX").string()) }));
    // TeX waits at its error prompt in its terminal window and is ended
    // there. (Closing the window instead lets TeX, reading the vanished
    // terminal, sometimes end with its own result 1 before the hangup.)
    ASSERT_NE(waitForClass(desktop, "XTerm"), 0u);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(documents() / "MARK.tex"); })) << "TeX did not reach the error";
    pid_t pid = processWith((documents() / "ERR.TEX").string());
    ASSERT_GT(pid, 0) << "no TeX process";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitForEnd(varek, tex, 2)) << "the interrupted TeX did not end with result 2";

    varek.answerBox(window);
    EXPECT_TRUE(varek.waitForTrace(texFailureBox));
    varek.key(window, "F3");
    EXPECT_EQ(varek.waitForExit(), 0);
}

TEST_F(TexLive, FailedDvipsKeepsItsWindowUntilAKeyIsPressed)
{
    // An lpr that takes nothing: dvips, sending it the PostScript, fails.
    fs::create_directories(root_ / "bin");
    std::ofstream(root_ / "bin" / "lpr") << "#!/bin/sh\necho 'lpr: no default destination' >&2\nexit 1\n";
    fs::permissions(root_ / "bin" / "lpr", fs::perms::owner_all);
    writeSettings(1, 1);
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    std::string path = (root_ / "bin").string() + ":" + std::getenv("PATH");
    Varek varek(desktop, { "PAPER.TEX" }, { { "USER_INI", profile() }, { "OS2_DRIVES", drives() }, { "PATH", path } });
    unsigned long window = varek.waitForWindow();
    ASSERT_NE(window, 0u);

    varek.key(window, "ctrl+t");
    long tex = waitForStart(varek, "/usr/bin/pdftex");
    ASSERT_GT(tex, 0) << "TeX did not start";
    ASSERT_TRUE(waitForEnd(varek, tex, 0)) << "TeX did not end with result 0";
    ASSERT_TRUE(waitUntil([&] { return visibleOfClass(desktop, "XTerm").empty(); })) << "TeX's window stayed";

    varek.key(window, "ctrl+p");
    long print = waitForStart(varek, "/usr/bin/dvips");
    ASSERT_GT(print, 0) << "dvips did not start";
    long result = endResult(varek, print);
    EXPECT_NE(result, 0) << "dvips did not fail";
    ASSERT_GT(result, 0) << "dvips did not end";
    // The end has reached the shell, and the shell has marked the job ended,
    // while dvips's window is still there.
    EXPECT_TRUE(varek.waitForTrace({ { "ch", "window" }, { "id", 115 }, { "text", "-" } }));
    // xterm may map its window after its program has ended; mapped once, it
    // is seen here only if it outlived the program.
    std::vector<unsigned long> terminals;
    EXPECT_TRUE(waitUntil([&] {
        terminals = visibleOfClass(desktop, "XTerm");
        return !terminals.empty();
    }));
    ASSERT_EQ(terminals.size(), 1u) << "dvips's window did not stay";

    varek.key(terminals[0], "Return");
    EXPECT_TRUE(waitUntil([&] { return visibleOfClass(desktop, "XTerm").empty(); })) << "a key did not close it";
    varek.key(window, "F3");
    EXPECT_EQ(varek.waitForExit(), 0);
}

TEST_F(TexLive, LatexErrorInNonstopModeIsAFailureAndDropsNothing)
{
    // A previewer that takes drops, kept up to date by Drag&Drop, and LaTeX
    // that never stops at an error.
    fs::path here = fs::canonical("/proc/self/exe").parent_path();
    fs::path record = root_ / "record";
    ProgramSettings programs = texLivePrograms();
    snprintf(programs.latexArgs, CCHTEXT, "-interaction=nonstopmode &latex %%1.TEX");
    snprintf(programs.previewerProgram, CCHTEXT, "C:%s", (here / "dvipm.exe").c_str());
    e2e::writeProfile(profile(), programs, { 0, 2, 1, 1, 0 });
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    Varek varek(desktop, { "PAPER.TEX" },
        { { "USER_INI", profile() }, { "OS2_DRIVES", drives() }, { "DVIPM_RECORD", record.string() } });
    unsigned long window = varek.waitForWindow();
    ASSERT_NE(window, 0u);
    auto drops = [&] {
        std::istringstream lines(contents(record));
        size_t n = 0;
        for (std::string line; std::getline(lines, line);)
            n += line.starts_with("drop ");
        return n;
    };
    size_t runs = 0;
    auto runTex = [&](int result) {
        varek.key(window, "ctrl+t");
        long tex = waitForStart(varek, "/usr/bin/pdftex", ++runs);
        ASSERT_GT(tex, 0) << "TeX did not start";
        ASSERT_TRUE(waitForEnd(varek, tex, result)) << "TeX did not end with result " << result;
    };

    runTex(0);
    varek.key(window, "ctrl+v");
    ASSERT_TRUE(waitUntil([&] { return contents(record).starts_with("start "); })) << "the previewer did not start";
    // The keys go to the shell only once the previewer's window has come up.
    ASSERT_TRUE(waitUntil([&] {
        return !desktop.run({ "xdotool", "search", "--onlyvisible", "--name", "^dvipm - " }).empty();
    })) << "no previewer window";
    std::string good = contents(documents() / "PAPER.TEX");

    std::ofstream(documents() / "PAPER.TEX")
        << "\\documentclass{article}\n\\begin{document}\nAn \\undefinedcommand.\n\\end{document}\n";
    runTex(1);
    varek.answerBox(window);
    EXPECT_TRUE(varek.waitForTrace(texFailureBox));
    EXPECT_TRUE(varek.waitForTrace({ { "ch", "alarm" } }));
    // TeX's window is still there, showing the error.
    EXPECT_EQ(visibleOfClass(desktop, "XTerm").size(), 1u);

    // A clean run again: no message, and the one drop of the test.
    std::ofstream(documents() / "PAPER.TEX") << good;
    runTex(0);
    EXPECT_TRUE(waitUntil([&] { return drops() == 1; })) << contents(record);
    EXPECT_EQ(count(varek.trace(), { { "ch", "msgbox" } }), 1u);
    EXPECT_EQ(drops(), 1u) << "the failed run dropped its DVI file";
}

TEST_F(TexLive, SetUpCommandGivesAnEmptyProfileSettingsThatRunEveryJob)
{
    if (!installed("test -x /usr/bin/latexmk"))
        GTEST_SKIP() << "latexmk is not installed; scripts/install-deps installs it";
    // The command as installed, with nothing beside it; TeX Live from PATH.
    fs::create_directories(root_ / "setup");
    fs::copy_file(
        fs::canonical("/proc/self/exe").parent_path() / "varek-setup-texlive", root_ / "setup" / "varek-setup-texlive");
    std::string command = "env PATH=/usr/bin:/bin USER_INI='" + profile() + "' '"
        + (root_ / "setup" / "varek-setup-texlive").string() + "' > '" + (root_ / "setup.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << contents(root_ / "setup.txt");

    // An article with a cross-reference and a citation from a BibTeX file,
    // in a directory whose name has a blank.
    fs::path docs = root_ / "my docs";
    fs::create_directories(docs);
    std::ofstream(docs / "refs.bib") << "@book{knuth84, author={Donald E. Knuth}, title={The {\\TeX}book},\n"
                                        "  publisher={Addison-Wesley}, year=1984}\n";
    std::ofstream(docs / "ART.TEX") << "\\documentclass{article}\n\\begin{document}\n"
                                       "As \\cite{knuth84} shows in Section~\\ref{intro}.\n"
                                       "\\section{Introduction}\\label{intro}\nText.\n"
                                       "\\bibliographystyle{plain}\n\\bibliography{refs}\n\\end{document}\n";
    fs::current_path(docs);
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    Varek varek(desktop, { "ART.TEX" }, { { "USER_INI", profile() } });
    unsigned long window = varek.waitForWindow();
    ASSERT_NE(window, 0u);

    // One press: latexmk runs LaTeX, BibTeX and LaTeX again until all is resolved.
    varek.key(window, "ctrl+t");
    long tex = waitForStart(varek, "/usr/bin/latexmk");
    ASSERT_GT(tex, 0) << "latexmk did not start";
    // The directory's blank puts the name in TeX's own quotes, which latexmk takes too.
    QString quoted = "\"" + QString::fromStdString((docs / "ART.TEX").string()) + "\"";
    EXPECT_TRUE(varek.waitForEvent([&](const TraceEvent& e) {
        return e.has({ { "ch", "session" }, { "op", "start" } }) && e.fields["args"].toArray().last() == quoted;
    }));
    ASSERT_TRUE(waitForEnd(varek, tex, 0)) << "latexmk did not end with result 0";
    EXPECT_EQ(contents(docs / "ART.dvi").substr(0, 2), "\xf7\x02") << "no DVI file beside ART.TEX";
    std::string log = contents(docs / "ART.log");
    EXPECT_EQ(log.find("undefined"), std::string::npos) << log;
    EXPECT_NE(contents(docs / "ART.bbl").find("\\bibitem{knuth84}"), std::string::npos);
    EXPECT_NE(contents(docs / "ART.aux").find("\\bibcite{knuth84}{1}"), std::string::npos);

    varek.key(window, "ctrl+v");
    long preview = waitForStart(varek, "/usr/bin/xdvi-xaw");
    ASSERT_GT(preview, 0) << "the previewer did not start";
    unsigned long xdvi = waitForClass(desktop, "XDvi");
    ASSERT_NE(xdvi, 0u);

    // Printer 2, the PostScript file, chosen in Options, Printer.
    varek.key(window, "alt+o");
    varek.key(window, "p");
    unsigned long dialog = 0;
    ASSERT_TRUE(waitUntil([&] {
        std::string out = desktop.run({ "xdotool", "search", "--onlyvisible", "--name", "Choose printer" });
        return (dialog = out.empty() ? 0 : std::stoul(out)) != 0;
    })) << "no printer dialog";
    // Keys reach the dialog once it has the focus.
    ASSERT_TRUE(waitUntil([&] {
        return desktop.run({ "xdotool", "getactivewindow" }) == std::to_string(dialog) + "\n";
    })) << "the printer dialog did not get the focus";
    varek.key(dialog, "2");
    varek.key(dialog, "Return");
    ASSERT_TRUE(waitUntil([&] {
        return desktop.run({ "xdotool", "search", "--onlyvisible", "--name", "Choose printer" }).empty();
    })) << "the printer dialog stayed";
    varek.key(window, "ctrl+p");
    long print = waitForStart(varek, "/usr/bin/dvips");
    ASSERT_GT(print, 0) << "dvips did not start";
    ASSERT_TRUE(waitForEnd(varek, print, 0)) << "dvips did not end with result 0";
    EXPECT_EQ(contents(docs / "ART.PS").substr(0, 4), "%!PS");

    desktop.run({ "xdotool", "windowactivate", "--sync", std::to_string(xdvi) });
    desktop.run({ "xdotool", "key", "--window", std::to_string(xdvi), "q" });
    EXPECT_TRUE(waitForEnd(varek, preview, 0));
    varek.key(window, "F3");
    EXPECT_EQ(varek.waitForExit(), 0);
}

// xdvi sets no _NET_WM_PID: its window is found by the X server's record of
// its client. Named DVIPM.EXE it gets the min/max coupling too. TeX waits
// for a line from its terminal, so that the test sees what happens while it
// runs.
TEST_F(TexLive, XdviAndTexInATerminalAreBroughtForwardAndXdviIsMinimizedWhileTexRuns)
{
    std::ofstream(documents() / "WAIT.TEX")
        << "\\documentclass{article}\n\\begin{document}\n\\read16 to\\line Waited.\n\\end{document}\n";
    fs::create_symlink("/usr/bin/xdvi-xaw", documents() / "DVIPM.EXE");
    writeSettings(1, 2, "D:\\DVIPM.EXE", 1);
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    auto x = os2::x11::Desktop::connect(desktop.display().c_str());
    ASSERT_TRUE(x);
    Varek varek(desktop, { "WAIT.TEX" }, { { "USER_INI", profile() }, { "OS2_DRIVES", drives() } });
    unsigned long window = varek.waitForWindow();
    ASSERT_NE(window, 0u);
    auto active = [&] { return desktop.run({ "xdotool", "getactivewindow" }); };
    auto answerTex = [&] {
        unsigned long terminal = waitForClass(desktop, "XTerm");
        ASSERT_NE(terminal, 0u);
        desktop.run({ "xdotool", "windowactivate", "--sync", std::to_string(terminal) });
        desktop.run({ "xdotool", "key", "--clearmodifiers", "Return" });
    };

    // A double click on TeX: the second press comes while the terminal
    // window is still on its way. It is waited for, and TeX runs on. Both
    // presses are sent at once: with a pause between them a loaded machine
    // may map and focus the terminal first, and the second press goes there.
    desktop.run({ "xdotool", "windowactivate", "--sync", std::to_string(window) });
    desktop.run({ "xdotool", "key", "--clearmodifiers", "--delay", "0", "ctrl+t", "ctrl+t" });
    long tex = waitForStart(varek, "/usr/bin/pdftex");
    ASSERT_GT(tex, 0);
    EXPECT_TRUE(varek.waitForTrace({ { "ch", "session" }, { "op", "select" }, { "id", qint64(tex) }, { "result", 0 } }))
        << varek.traceText();
    answerTex();
    ASSERT_TRUE(waitForEnd(varek, tex, 0)) << "TeX was stopped by the second press\n" << varek.traceText();
    for (const TraceEvent& box : having(varek.trace(), { { "ch", "msgbox" } }))
        ADD_FAILURE() << box;

    varek.key(window, "ctrl+v");
    long preview = waitForStart(varek, (documents() / "DVIPM.EXE").string());
    ASSERT_GT(preview, 0);
    unsigned long xdvi = waitForClass(desktop, "XDvi");
    ASSERT_NE(xdvi, 0u);
    varek.key(window, "ctrl+v");
    EXPECT_TRUE(waitUntil([&] { return active() == std::to_string(xdvi) + "\n"; }))
        << "a second press brings xdvi forward";
    EXPECT_TRUE(
        varek.waitForTrace({ { "ch", "session" }, { "op", "select" }, { "id", qint64(preview) }, { "result", 0 } }));

    varek.key(window, "ctrl+t");
    long second = -1;
    ASSERT_TRUE(waitUntil([&] {
        std::vector<TraceEvent> texStarts = starts(varek, "/usr/bin/pdftex");
        second = texStarts.empty() ? -1 : texStarts.back().number("id");
        return second != tex;
    }));
    EXPECT_TRUE(waitUntil([&] { return x->isIconic(xdvi); })) << "xdvi is minimized while TeX runs";
    answerTex();
    ASSERT_TRUE(waitForEnd(varek, second, 0));
    EXPECT_TRUE(waitUntil([&] { return !x->isIconic(xdvi); })) << "and restored when TeX has ended";
    EXPECT_FALSE(varek.waitForTrace({ { "ch", "session" }, { "op", "end" }, { "id", qint64(preview) } }, 0ms))
        << "xdvi runs on";
}
