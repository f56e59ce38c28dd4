// SPDX-License-Identifier: GPL-2.0-or-later
// dvipm on a display of its own with Debian's TeX Live: the real varek in
// drop mode keeps one dvipm window up to date after each TeX run, on the
// page it shows; a failed run drops nothing; and a DVI file that is half
// written or damaged leaves the last good page on the screen.
#include "e2e/profile.h"
#include "e2e/texlive.h"
#include "e2e/varek.h"
#include "support/wait.h"
#include "windowimage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using e2e::contents;
using e2e::processWith;
using e2e::starts;
using e2e::Varek;
using e2e::waitForEnd;
using e2e::write;
using support::count;
using support::Desktop;
using support::Process;
using support::waitUntil;
using namespace std::chrono_literals;

namespace {

// A four-page LaTeX paper whose second and third pages say which version
// they are.
std::string paper(const std::string& version)
{
    std::string text = "\n\nA paragraph of text that fills the page with ink, as papers do. It runs on for a few "
                       "lines so that there is a good deal of it, and every page has one.\n\n";
    return "\\documentclass{article}\n\\begin{document}\n\\section{One}\nThe first page." + text
        + "\\newpage\n\\section{Two}\n{\\Huge Version " + version + "}" + text + "\\newpage\n\\section{Three}\n{\\Huge "
        + version + " again}" + text + "\\newpage\n\\section{Four}\nThe last page." + text + "\\end{document}\n";
}

// The window's image without its tool bar and status bar: the page alone.
QImage pageArea(const QImage& window)
{
    return window.copy(0, window.height() / 10, window.width(), window.height() * 3 / 4);
}

// Whether the image holds a drawn page: a good deal of ink on white.
bool hasText(const QImage& image)
{
    int dark = 0, white = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            int gray = qGray(image.pixel(x, y));
            dark += gray < 96;
            white += gray > 240;
        }
    return dark > 200 && white > dark * 10;
}

class Dvipm : public e2e::TexLiveTest {
protected:
    void SetUp() override { prepare({ "kpsewhich -engine=pdftex latex.fmt", "command -v dvipng" }); }

    // LaTeX run here on the paper of that version: its DVI file's bytes.
    std::string typeset(const std::string& version)
    {
        fs::path dir = root_ / ("v" + version);
        fs::create_directories(dir);
        write(dir / "paper.tex", paper(version));
        std::string command = "cd '" + dir.string() + "' && latex -interaction=batchmode paper.tex >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << "latex failed";
        return contents(dir / "paper.dvi");
    }

    // The visible dvipm window, 0 while there is none; fails the test when
    // there is more than one.
    unsigned long dvipmWindow(const Desktop& desktop) const
    {
        std::istringstream out(desktop.run({ "xdotool", "search", "--onlyvisible", "--class", "dvipm" }));
        std::vector<unsigned long> windows;
        for (unsigned long w; out >> w;)
            windows.push_back(w);
        EXPECT_LE(windows.size(), 1u) << "more than one dvipm window";
        return windows.empty() ? 0 : windows.front();
    }

    static std::string title(const Desktop& desktop, unsigned long window)
    {
        std::string name = desktop.run({ "xdotool", "getwindowname", std::to_string(window) });
        return name.substr(0, name.find('\n'));
    }

    // The window's image once it has stopped changing, raised above the
    // shell's windows and TeX's terminal first.
    static QImage settled(const Desktop& desktop, unsigned long window)
    {
        desktop.run({ "xdotool", "windowactivate", "--sync", std::to_string(window) });
        QImage last = windowImage(desktop.display(), window);
        // Still for a good number of looks in a row.
        int still = 0;
        support::waitUntil([&] {
            QImage now = windowImage(desktop.display(), window);
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 20;
        });
        return last;
    }

    // dvipm on the file, its standard error in log, with a temporary
    // directory of the test's own and a mark in its environment that all
    // it starts inherits.
    Process startDvipm(
        const Desktop& desktop, const std::string& file, const fs::path& log, std::vector<std::string> env = {}) const
    {
        fs::create_directories(temp());
        // Qt's runtime directory elsewhere: it would make one in TMPDIR.
        fs::create_directories(root_ / "run");
        fs::permissions(root_ / "run", fs::perms::owner_all);
        env.insert(env.end(),
            { "DISPLAY=" + desktop.display(), "QT_QPA_PLATFORM=xcb", "TMPDIR=" + temp().string(),
                "XDG_RUNTIME_DIR=" + (root_ / "run").string(), mark() });
        return Process({ "/bin/sh", "-c", "exec \"$0\" \"$1\" 2>\"$2\"", DVIPM_BINARY, file, log.string() }, env);
    }
    fs::path temp() const { return root_ / "tmp"; }
    std::string mark() const { return "DVIPM_TEST_MARK=" + root_.string(); }

    // A file of /proc/PID, empty when the process ended while it was read.
    static std::string procFile(const fs::path& file)
    {
        std::string text;
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, n);
        ::close(fd);
        return text;
    }

    // The processes, not yet ended, whose environment has this test's mark.
    std::vector<pid_t> marked() const
    {
        std::vector<pid_t> found;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            pid_t pid = std::atoi(entry.path().filename().c_str());
            if (pid <= 0)
                continue;
            std::string stat = procFile(entry.path() / "stat");
            size_t close = stat.rfind(')');
            if (close == std::string::npos || stat.compare(close + 2, 1, "Z") == 0)
                continue;
            std::istringstream vars(procFile(entry.path() / "environ"));
            for (std::string var; std::getline(vars, var, '\0');)
                if (var == mark())
                    found.push_back(pid);
        }
        return found;
    }
    // Of them, the renderer's (dvipm's own process is started by sh).
    std::vector<pid_t> markedNamed(const std::string& name) const
    {
        std::vector<pid_t> found;
        for (pid_t pid : marked())
            if (procFile("/proc/" + std::to_string(pid) + "/comm") == name + "\n")
                found.push_back(pid);
        return found;
    }

    // Kept for looking at, in the build directory.
    void keep(const QImage& image, const std::string& name)
    {
        QDir().mkpath(QStringLiteral("dvipm-screenshots"));
        fs::path dir = start_ / "dvipm-screenshots";
        fs::create_directories(dir);
        image.save(QString::fromStdString((dir / (name + ".png")).string()));
    }
};

// TeX as the README's quick start sets it, the update by drag and drop on,
// and dvipm named by its drive path as Preview program.
void writeSettings(const fs::path& profile)
{
    ProgramSettings p = e2e::texLivePrograms();
    std::string dvipm = "C:" + std::string(DVIPM_BINARY);
    for (char& c : dvipm)
        c = c == '/' ? '\\' : c;
    std::snprintf(p.previewerProgram, CCHTEXT, "%s", dvipm.c_str());
    std::snprintf(p.printerProgram, CCHTEXT, "%s", "C:\\USR\\BIN\\TRUE");
    // As the default template has it: the name without its extension.
    std::snprintf(p.previewerArgs, CCHTEXT, "%s", "%1");
    // LaTeX, printer 1, drop mode, min/max off.
    e2e::writeProfile(profile, p, { 0, 1, 1, 1, 0 });
}

const support::Fields dropAnswered = { { "ch", "drop" }, { "op", "answer" }, { "result", "finished" } };
const support::Fields dropPosted = { { "ch", "drop" }, { "op", "post" } };

TEST_F(Dvipm, EachTexRunReloadsTheOneWindowOnTheSamePage)
{
    writeSettings(root_ / "os2.ini");
    write(documents() / "PAPER.TEX", paper("one"));
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    Varek varek(desktop, { "PAPER.TEX" },
        { { "USER_INI", (root_ / "os2.ini").string() }, { "OS2_DRIVES", "C=/,D=" + documents().string() } });
    unsigned long shell = varek.waitForWindow();
    ASSERT_NE(shell, 0u);

    auto runTex = [&](size_t run) {
        varek.key(shell, "ctrl+t");
        EXPECT_TRUE(waitUntil([&] { return starts(varek, "/usr/bin/pdftex").size() == run; })) << "TeX did not start";
        return waitForEnd(varek, starts(varek, "/usr/bin/pdftex").back().number("id"), 0, 60s);
    };
    ASSERT_TRUE(runTex(1)) << "the first TeX run did not end with 0";

    varek.key(shell, "ctrl+v");
    unsigned long window = 0;
    ASSERT_TRUE(waitUntil([&] { return (window = dvipmWindow(desktop)) != 0; })) << "Preview shows no dvipm window";
    std::string pid = desktop.run({ "xdotool", "getwindowpid", std::to_string(window) });
    EXPECT_TRUE(waitUntil([&] { return title(desktop, window) == "PAPER.dvi (page 1 of 4) - dvipm"; }))
        << title(desktop, window);
    desktop.run({ "xdotool", "windowactivate", "--sync", std::to_string(window) });
    desktop.run({ "xdotool", "key", "--clearmodifiers", "n" });
    EXPECT_TRUE(waitUntil([&] { return title(desktop, window) == "PAPER.dvi (page 2 of 4) - dvipm"; }))
        << title(desktop, window);
    QImage before = settled(desktop, window);
    keep(before, "run-1");
    ASSERT_TRUE(hasText(pageArea(before)));

    const char* versions[] = { "two", "three", "four" };
    for (size_t run = 0; run < std::size(versions); ++run) {
        SCOPED_TRACE(versions[run]);
        size_t answers = count(varek.trace(), dropAnswered);
        write(documents() / "PAPER.TEX", paper(versions[run]));
        ASSERT_TRUE(runTex(run + 2)) << "TeX did not end with 0";
        EXPECT_TRUE(waitUntil([&] { return count(varek.trace(), dropAnswered) > answers; }))
            << "dvipm did not take the drop";
        QImage after;
        EXPECT_TRUE(waitUntil([&] { return pageArea(after = settled(desktop, window)) != pageArea(before); }))
            << "the page drawn did not change";
        keep(after, std::string("run-") + std::to_string(run + 2));
        EXPECT_TRUE(hasText(pageArea(after)));
        EXPECT_EQ(title(desktop, window), "PAPER.dvi (page 2 of 4) - dvipm") << "the page is not kept";
        EXPECT_EQ(dvipmWindow(desktop), window) << "not the same window";
        EXPECT_EQ(desktop.run({ "xdotool", "getwindowpid", std::to_string(window) }), pid) << "not the same process";
        before = after;
    }
    EXPECT_EQ(starts(varek, DVIPM_BINARY).size(), 1u) << "dvipm was started again";

    // A run that fails drops nothing: TeX is ended at its error prompt,
    // before it has written a page.
    size_t posts = count(varek.trace(), dropPosted);
    write(documents() / "PAPER.TEX",
        "\\immediate\\openout1=MARK \\immediate\\closeout1\n\\documentclass{article}\n\\begin{document}\n"
        "\\undefinedcommand\n\\end{document}\n");
    varek.key(shell, "ctrl+t");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(documents() / "MARK.tex"); })) << "TeX did not reach the error";
    pid_t tex = 0;
    ASSERT_TRUE(waitUntil([&] { return (tex = processWith((documents() / "PAPER.TEX").string())) > 0; }));
    ASSERT_EQ(kill(tex, SIGTERM), 0);
    ASSERT_TRUE(waitForEnd(varek, starts(varek, "/usr/bin/pdftex").back().number("id"), 2));
    // TeX's failure is said in a message box: the shell's second window.
    varek.answerBox(shell);
    EXPECT_TRUE(varek.waitForEvent([](const support::TraceEvent& e) {
        return e.has({ { "ch", "msgbox" } }) && e.mentions("text", "TeX-process:");
    }));
    // Ctrl+X goes through the shell's queue after anything the end of TeX
    // posted: once it is handled, a drop would have been.
    varek.key(shell, "ctrl+x");
    EXPECT_TRUE(varek.waitForTrace({ { "ch", "command" }, { "id", 108 }, { "source", "accelerator" } }));
    EXPECT_EQ(count(varek.trace(), dropPosted), posts) << "a failed run dropped";
    QImage kept = settled(desktop, window);
    EXPECT_EQ(pageArea(kept), pageArea(before)) << "the page changed after a failed run";
    EXPECT_EQ(title(desktop, window), "PAPER.dvi (page 2 of 4) - dvipm");
}

TEST_F(Dvipm, AHalfWrittenOrDamagedFileKeepsTheLastGoodPage)
{
    std::string one = typeset("one");
    std::string two = typeset("two");
    ASSERT_FALSE(one.empty());
    ASSERT_NE(one, two);
    fs::path dvi = documents() / "paper.dvi";
    fs::path log = root_ / "dvipm.log";
    write(dvi, one);

    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    // Its messages go to standard error too.
    Process dvipm({ "/bin/sh", "-c", "exec \"$0\" \"$1\" 2>\"$2\"", DVIPM_BINARY, "PAPER.DVI", log.string() },
        { "DISPLAY=" + desktop.display(), "QT_QPA_PLATFORM=xcb" });
    unsigned long window = 0;
    ASSERT_TRUE(waitUntil([&] { return (window = dvipmWindow(desktop)) != 0; })) << "dvipm shows no window";
    desktop.run({ "xdotool", "windowactivate", "--sync", std::to_string(window) });
    desktop.run({ "xdotool", "key", "--clearmodifiers", "End", "p" });
    EXPECT_TRUE(waitUntil([&] { return title(desktop, window) == "paper.dvi (page 3 of 4) - dvipm"; }))
        << title(desktop, window);
    QImage good = settled(desktop, window);
    keep(good, "good");
    ASSERT_TRUE(hasText(pageArea(good)));

    std::string damaged = two;
    // The postamble's pointer, before the identification byte and the padding.
    size_t id = damaged.find_last_not_of('\xdf');
    damaged[id - 2] ^= 0x40;
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        { "half-written", two.substr(0, two.size() / 2), "paper.dvi is incomplete" },
        { "damaged", damaged, "paper.dvi is damaged" },
        { "empty", "", "paper.dvi is incomplete" },
        { "not-dvi", "%!PS-Adobe-3.0\n", "paper.dvi is not a DVI file" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(dvi, c.bytes);
        EXPECT_TRUE(waitUntil([&] { return contents(log).find(c.message) != std::string::npos; })) << contents(log);
        write(log, "");
        QImage kept = settled(desktop, window);
        keep(kept, c.what);
        EXPECT_EQ(pageArea(kept), pageArea(good)) << "the last good page is not shown";
        EXPECT_NE(kept, good) << "the window does not say what is wrong";
        EXPECT_EQ(title(desktop, window), "paper.dvi (page 3 of 4) - dvipm");
    }

    write(dvi, two);
    EXPECT_TRUE(waitUntil([&] { return pageArea(windowImage(desktop.display(), window)) != pageArea(good); }))
        << "the good file is not shown";
    QImage again = settled(desktop, window);
    keep(again, "good-again");
    EXPECT_TRUE(hasText(pageArea(again)));
    EXPECT_EQ(title(desktop, window), "paper.dvi (page 3 of 4) - dvipm");
    EXPECT_FALSE(dvipm.waitForExit(0ms)) << "dvipm ended";
}

// The status bar at the window's foot.
QImage statusBar(const QImage& window)
{
    return window.copy(0, window.height() - 20, window.width(), 20);
}

// A TeX run that fails, as latex, pdfLaTeX and latexmk of TeX Live report
// it with and without -file-line-error, whether or not it wrote its DVI or
// PDF file: the last good version stays and the status bar says that the
// run failed; R shows what the run left; the next good run is shown.
TEST_F(Dvipm, AFailedTexRunLeavesTheLastGoodVersion)
{
    if (!e2e::installed("command -v latexmk"))
        GTEST_SKIP() << "latexmk is not installed";
    // With an error on a fifth page, which the title tells when it is shown.
    auto undefinedCommand = [](const std::string& version) {
        std::string tex = paper(version);
        return tex.insert(tex.rfind("\\end{document}"), "\\newpage\n\\section{Five}\n\\undefinedcommand Five.\n");
    };
    // TeX stops before the first page and writes no file.
    auto missingPackage = [](const std::string& version) {
        std::string tex = paper(version);
        return tex.insert(tex.find("\\begin{document}"), "\\usepackage{nosuchpackage}\n");
    };
    struct Case {
        const char* command;
        const char* file; // that the command writes
        std::function<std::string(const std::string&)> failing;
        int reloaded; // the page count after R
    } cases[] = {
        { "latex -interaction=nonstopmode", "paper.dvi", undefinedCommand, 5 },
        { "latex -interaction=nonstopmode -file-line-error", "paper.dvi", undefinedCommand, 5 },
        { "latexmk -dvi -pdf- -interaction=nonstopmode", "paper.dvi", undefinedCommand, 5 },
        { "pdflatex -output-format=dvi -interaction=nonstopmode -file-line-error", "paper.dvi", missingPackage, 4 },
        { "latexmk -dvi -pdf- -interaction=nonstopmode -file-line-error", "paper.dvi", missingPackage, 4 },
        { "pdflatex -interaction=nonstopmode", "paper.pdf", undefinedCommand, 5 },
        { "latexmk -pdf -interaction=nonstopmode -file-line-error", "paper.pdf", undefinedCommand, 5 },
        { "pdflatex -interaction=nonstopmode -file-line-error", "paper.pdf", missingPackage, 4 },
    };
    auto run = [&](const char* command, const std::string& tex) {
        write(documents() / "paper.tex", tex);
        return std::system((std::string(command) + " paper.tex >/dev/null 2>&1").c_str());
    };
    auto titled = [](const std::string& file, int pages) {
        return file + " (page 2 of " + std::to_string(pages) + ") - dvipm";
    };
    const std::string failed = "The TeX run failed (see paper.log). Showing the last good version.";

    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    fs::path log = root_ / "dvipm.log";
    std::optional<Process> dvipm;
    std::string file;
    unsigned long window = 0;
    QImage shown, quiet;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.command);
        std::string name = "tex-run-" + std::to_string(i);
        ASSERT_EQ(run(c.command, paper("good" + std::to_string(i))), 0) << "the good run failed";
        if (c.file != file) {
            // A window of its own for each kind of file, on page 2.
            if (dvipm) {
                dvipm->stop();
                ASSERT_TRUE(waitUntil([&] { return dvipmWindow(desktop) == 0; }));
            }
            file = c.file;
            dvipm.emplace(startDvipm(desktop, file, log));
            ASSERT_TRUE(waitUntil([&] { return (window = dvipmWindow(desktop)) != 0; })) << "dvipm shows no window";
            desktop.run(
                { "xdotool", "windowactivate", "--sync", std::to_string(window), "key", "--clearmodifiers", "n" });
            ASSERT_TRUE(waitUntil([&] { return title(desktop, window) == titled(file, 4); })) << title(desktop, window);
            shown = settled(desktop, window);
            quiet = statusBar(shown);
        } else {
            EXPECT_TRUE(waitUntil([&] { return pageArea(settled(desktop, window)) != pageArea(shown); }))
                << "the good run is not shown";
            shown = settled(desktop, window);
            EXPECT_EQ(title(desktop, window), titled(file, 4));
            EXPECT_EQ(statusBar(shown), quiet) << "the status bar still says something";
        }
        EXPECT_TRUE(hasText(pageArea(shown)));
        keep(shown, name + "-good");

        write(log, "");
        EXPECT_NE(run(c.command, c.failing("failing" + std::to_string(i))), 0) << "the run did not fail";
        EXPECT_TRUE(waitUntil([&] { return contents(log).find(failed) != std::string::npos; })) << contents(log);
        QImage kept = settled(desktop, window);
        keep(kept, name + "-failed");
        EXPECT_EQ(pageArea(kept), pageArea(shown)) << "the page of the failed run is shown";
        EXPECT_EQ(title(desktop, window), titled(file, 4));
        EXPECT_NE(statusBar(kept), quiet) << "the status bar says nothing";

        // R shows what the run left (a run that wrote no file leaves the
        // last good one).
        desktop.run({ "xdotool", "key", "--clearmodifiers", "r" });
        EXPECT_TRUE(waitUntil([&] { return title(desktop, window) == titled(file, c.reloaded); }))
            << title(desktop, window);
        EXPECT_TRUE(waitUntil([&] { return statusBar(settled(desktop, window)) == quiet; }))
            << "the status bar still says that the run failed";
        shown = settled(desktop, window);
    }

    ASSERT_EQ(run(std::rbegin(cases)->command, paper("last")), 0);
    EXPECT_TRUE(waitUntil([&] { return pageArea(settled(desktop, window)) != pageArea(shown); }))
        << "the good run is not shown";
    EXPECT_EQ(title(desktop, window), titled(file, 4));
    EXPECT_FALSE(dvipm->waitForExit(0ms)) << "dvipm ended";
}

TEST_F(Dvipm, SaysWhatIsWrongWhenThereIsNothingToShow)
{
    // A font TeX has metrics for, and no renderer has glyphs for, among
    // text that is drawn.
    std::string text;
    for (int line = 0; line < 12; ++line)
        text += "Lines of plain text set in Computer Modern Roman, which is drawn. ";
    write(documents() / "lost.tex", "\\font\\z=zzfont \\z Lost. \\rm " + text + "\n\\bye\n");
    std::string command = "cp \"$(kpsewhich cmr10.tfm)\" '" + (documents() / "zzfont.tfm").string() + "' && cd '"
        + documents().string() + "' && tex -interaction=batchmode lost.tex >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    write(documents() / "text.dvi", "Not a DVI file\n");

    struct Case {
        const char* what;
        std::string file;
        std::string path; // PATH for dvipm
        const char* message;
        bool page; // a page is drawn all the same
        const char* shot;
    } cases[] = {
        { "missing", "NONE", std::getenv("PATH"), "Cannot open ", false, "no-file" },
        { "not DVI", "text.dvi", std::getenv("PATH"), "text.dvi is not a DVI file", false, "not-dvi" },
        { "no renderer", "lost", "/nowhere", "dvipng is not installed", false, "no-renderer" },
        { "missing font", "lost", std::getenv("PATH"), "Fonts not found: zzfont", true, "missing-font" },
    };
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path log = root_ / "dvipm.log";
        write(log, "");
        Process dvipm({ "/bin/sh", "-c", "exec \"$0\" \"$1\" 2>\"$2\"", DVIPM_BINARY, c.file, log.string() },
            { "DISPLAY=" + desktop.display(), "QT_QPA_PLATFORM=xcb", "PATH=" + c.path });
        unsigned long window = 0;
        ASSERT_TRUE(waitUntil([&] { return (window = dvipmWindow(desktop)) != 0; })) << "dvipm shows no window";
        EXPECT_TRUE(waitUntil([&] { return contents(log).find(c.message) != std::string::npos; })) << contents(log);
        QImage shown = settled(desktop, window);
        keep(shown, c.shot);
        EXPECT_EQ(hasText(pageArea(shown)), c.page);
        dvipm.stop();
        ASSERT_TRUE(waitUntil([&] { return dvipmWindow(desktop) == 0; }));
    }
}

// A plain TeX document of pages full of text, each saying its number; extra
// goes on the second page, preamble before all. Typeset in dir as name.dvi.
void typesetPages(const fs::path& dir, const std::string& name, int pages, const std::string& extra = "",
    const std::string& preamble = "")
{
    std::string text;
    for (int line = 0; line < 40; ++line)
        text += "Lines of plain text set in Computer Modern Roman, which is drawn. ";
    std::string tex;
    for (int page = 1; page <= pages; ++page)
        tex += "{\\bf Page " + std::to_string(page) + ".} " + (page == 2 ? extra : "") + text + "\\eject\n";
    write(dir / (name + ".tex"), preamble + tex + "\\bye\n");
    std::string command = "cd '" + dir.string() + "' && tex -interaction=batchmode " + name + ".tex >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// The DVI file's last page: where its back pointer is.
size_t lastBop(const std::string& dvi)
{
    size_t end = dvi.find_last_not_of('\xdf');
    auto at = [&](size_t i) {
        return size_t(quint8(dvi[i])) << 24 | size_t(quint8(dvi[i + 1])) << 16 | size_t(quint8(dvi[i + 2])) << 8
            | quint8(dvi[i + 3]);
    };
    return at(at(end - 4) + 1);
}

// Files a previewer is given that are no documents, or odd ones: the file
// shown is replaced by each, and dvipm says what it is without waiting for
// it, still answers keys, and leaves neither process nor directory behind,
// whichever way it is ended.
TEST_F(Dvipm, HostileFilesNeitherBlockNorLeaveAnythingBehind)
{
    std::string good = typeset("one");
    ASSERT_FALSE(good.empty());
    std::string damaged = good;
    size_t bop = lastBop(damaged);
    ASSERT_EQ(quint8(damaged[bop]), 139u);
    const char nearTop[] = { '\x7f', '\xff', '\xff', '\xd5' };
    damaged.replace(bop + 41, 4, nearTop, 4);
    // A paper far larger than any, and a document of more pages than the
    // postamble's count holds.
    write(root_ / "huge.tex", "\\special{papersize=100000in,100000in}Huge paper.\\eject Two.\\bye\n");
    write(root_ / "long.tex",
        "\\count1=0 \\loop Page \\the\\count1.\\eject\\advance\\count1 by 1 \\ifnum\\count1<70000 \\repeat\\bye\n");
    std::string command = "cd '" + root_.string() + "' && tex -interaction=batchmode huge.tex >/dev/null"
        + " && tex -interaction=batchmode long.tex >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    fs::path dvi = documents() / "paper.dvi";
    std::atomic<bool> growing { false };

    struct Case {
        const char* what;
        std::function<void()> make;
        const char* said; // in the log; nothing: a page drawn, as the title says
        const char* title; // once it has been taken
        const char* end; // how dvipm is ended: a key or a signal (SEGV, ABRT: as it crashes)
    } cases[] = {
        { "a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", dvi); }, "paper.dvi is a device", nullptr,
            "TERM" },
        { "a FIFO", [&] { ASSERT_EQ(mkfifo(dvi.c_str(), 0600), 0); }, "paper.dvi is a FIFO", nullptr, "INT" },
        { "a 2.5 GB sparse file",
            [&] {
                int fd = open(dvi.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                ASSERT_GE(fd, 0);
                ASSERT_EQ(ftruncate(fd, 2560ll << 20), 0);
                close(fd);
            },
            "larger than 256 MiB", nullptr, "HUP" },
        { "a directory", [&] { fs::create_directory(dvi); }, "paper.dvi is a directory", nullptr, "q" },
        { "a file that grows without end",
            [&] {
                write(dvi, good.substr(0, 100));
                growing = true;
            },
            "paper.dvi is incomplete", nullptr, "ctrl+q" },
        { "a back pointer near 2^31", [&] { write(dvi, damaged); }, "paper.dvi is damaged", nullptr, "SEGV" },
        { "a paper of 100000 inches", [&] { fs::copy_file(root_ / "huge.dvi", dvi); }, nullptr,
            "paper.dvi (page 2 of 2) - dvipm", "ABRT" },
        { "70000 pages", [&] { fs::copy_file(root_ / "long.dvi", dvi); }, nullptr,
            "paper.dvi (page 2 of 70000) - dvipm", "TERM" },
    };
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dvi);
        write(dvi, good);
        fs::path log = root_ / "dvipm.log";
        write(log, "");
        Process dvipm = startDvipm(desktop, dvi.string(), log);
        unsigned long window = 0;
        ASSERT_TRUE(waitUntil([&] { return (window = dvipmWindow(desktop)) != 0; })) << "dvipm shows no window";
        desktop.run({ "xdotool", "windowactivate", "--sync", std::to_string(window), "key", "--clearmodifiers", "n" });
        ASSERT_TRUE(waitUntil([&] { return title(desktop, window) == "paper.dvi (page 2 of 4) - dvipm"; }));
        ASSERT_TRUE(waitUntil([&] { return !markedNamed("dvipng").empty(); })) << "no renderer runs";

        fs::remove_all(dvi);
        c.make();
        std::thread writer([&] {
            while (growing) {
                std::ofstream(dvi, std::ios::binary | std::ios::app) << std::string(65536, 'x');
                std::this_thread::sleep_for(10ms);
            }
        });
        if (c.said)
            EXPECT_TRUE(waitUntil([&] { return contents(log).find(c.said) != std::string::npos; })) << contents(log);
        else
            EXPECT_TRUE(waitUntil([&] { return title(desktop, window) == c.title; }, 60s)) << title(desktop, window);
        // A key is answered at once: a window that waits on the file would
        // answer none.
        std::string before = title(desktop, window);
        desktop.run({ "xdotool", "key", "--clearmodifiers", "p" });
        EXPECT_TRUE(waitUntil([&] { return title(desktop, window) != before; }, 5s)) << before;
        EXPECT_EQ(contents(log).find("could not draw"), std::string::npos) << contents(log);
        EXPECT_FALSE(dvipm.waitForExit(0ms)) << "dvipm ended";

        if (std::string(c.end) == "q" || std::string(c.end) == "ctrl+q")
            desktop.run({ "xdotool", "key", "--clearmodifiers", c.end });
        else
            kill(dvipm.pid(), std::string(c.end) == "TERM" ? SIGTERM : std::string(c.end) == "INT" ? SIGINT : SIGHUP);
        EXPECT_TRUE(dvipm.waitForExit(20s)) << "dvipm did not end on " << c.end;
        growing = false;
        writer.join();
        EXPECT_TRUE(waitUntil([&] { return marked().empty(); })) << "a process of dvipm's is left";
        EXPECT_TRUE(fs::is_empty(temp()))
            << "a temporary directory is left: " << fs::directory_iterator(temp())->path();
    }
}

// The renderer ended under dvipm, once and again: it is started anew, and
// the pages go on being drawn.
TEST_F(Dvipm, ARendererKilledIsStartedAgain)
{
    typesetPages(documents(), "paper", 4);
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    fs::path log = root_ / "dvipm.log";
    Process dvipm = startDvipm(desktop, "paper.dvi", log);
    unsigned long window = 0;
    ASSERT_TRUE(waitUntil([&] { return (window = dvipmWindow(desktop)) != 0; })) << "dvipm shows no window";
    QImage shown = settled(desktop, window);
    ASSERT_TRUE(hasText(pageArea(shown)));
    for (int page = 2; page <= 4; ++page) {
        SCOPED_TRACE(page);
        std::vector<pid_t> renderer;
        ASSERT_TRUE(waitUntil([&] { return (renderer = markedNamed("dvipng")).size() == 1; }));
        ASSERT_EQ(kill(renderer.front(), SIGKILL), 0);
        ASSERT_TRUE(waitUntil([&] { return markedNamed("dvipng") != renderer; }));
        desktop.run({ "xdotool", "windowactivate", "--sync", std::to_string(window), "key", "--clearmodifiers", "n" });
        std::string wanted = "paper.dvi (page " + std::to_string(page) + " of 4) - dvipm";
        EXPECT_TRUE(waitUntil([&] { return title(desktop, window) == wanted; })) << title(desktop, window);
        QImage now;
        EXPECT_TRUE(waitUntil([&] { return pageArea(now = settled(desktop, window)) != pageArea(shown); }))
            << "the next page is not drawn";
        EXPECT_TRUE(hasText(pageArea(now)));
        shown = now;
    }
    EXPECT_EQ(contents(log).find("could not draw"), std::string::npos) << contents(log);
    dvipm.stop();
    EXPECT_TRUE(waitUntil([&] { return marked().empty(); })) << "a process of dvipm's is left";
}

// A page whose PostScript never ends: it is shown without it at once, the
// other pages are drawn meanwhile, and after the time limit Ghostscript is
// ended and that is said.
TEST_F(Dvipm, APostScriptPageThatNeverEndsIsShownWithoutIt)
{
    typesetPages(documents(), "loop", 3, "\\special{ps: {} loop}");
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    fs::path log = root_ / "dvipm.log";
    Process dvipm = startDvipm(desktop, "loop.dvi", log);
    unsigned long window = 0;
    ASSERT_TRUE(waitUntil([&] { return (window = dvipmWindow(desktop)) != 0; })) << "dvipm shows no window";
    QImage first = settled(desktop, window);
    desktop.run({ "xdotool", "windowactivate", "--sync", std::to_string(window), "key", "--clearmodifiers", "n" });
    ASSERT_TRUE(waitUntil([&] { return title(desktop, window) == "loop.dvi (page 2 of 3) - dvipm"; }));
    EXPECT_TRUE(waitUntil([&] { return !markedNamed("gs").empty(); })) << "Ghostscript does not draw the page";
    QImage quick;
    EXPECT_TRUE(waitUntil([&] { return pageArea(quick = windowImage(desktop.display(), window)) != pageArea(first); }))
        << "page 2 is not drawn while its PostScript runs";
    EXPECT_TRUE(hasText(pageArea(quick)));
    // The page after it is drawn meanwhile.
    desktop.run({ "xdotool", "key", "--clearmodifiers", "n" });
    EXPECT_TRUE(waitUntil([&] { return title(desktop, window) == "loop.dvi (page 3 of 3) - dvipm"; }));
    QImage third;
    EXPECT_TRUE(waitUntil([&] { return pageArea(third = windowImage(desktop.display(), window)) != pageArea(quick); }))
        << "page 3 waits for page 2";
    EXPECT_EQ(contents(log).find("The PostScript of page 2"), std::string::npos)
        << "page 3 waited for the time limit of page 2";
    desktop.run({ "xdotool", "key", "--clearmodifiers", "p" });
    EXPECT_TRUE(waitUntil([&] {
        return contents(log).find("The PostScript of page 2 could not be drawn") != std::string::npos;
    })) << contents(log);
    EXPECT_TRUE(waitUntil([&] { return markedNamed("gs").empty(); })) << "Ghostscript runs on";
    keep(settled(desktop, window), "postscript-never-ends");
    EXPECT_FALSE(dvipm.waitForExit(0ms)) << "dvipm ended";
    dvipm.stop();
    EXPECT_TRUE(waitUntil([&] { return marked().empty(); })) << "a process of dvipm's is left";
}

// At 400 % on a screen of device pixel ratio 2 the page is drawn, sharp,
// however large its image.
TEST_F(Dvipm, FourHundredPercentOnARatioTwoScreen)
{
    // The text from the paper's corner, where the view is.
    typesetPages(documents(), "paper", 4, "", "\\hoffset=-0.9in \\voffset=-0.9in ");
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    fs::path log = root_ / "dvipm.log";
    Process dvipm = startDvipm(desktop, "paper.dvi", log, { "QT_SCALE_FACTOR=2" });
    unsigned long window = 0;
    ASSERT_TRUE(waitUntil([&] { return (window = dvipmWindow(desktop)) != 0; })) << "dvipm shows no window";
    QImage normal = settled(desktop, window);
    keep(normal, "ratio-2-100");
    ASSERT_TRUE(hasText(pageArea(normal)));
    desktop.run({ "xdotool", "windowactivate", "--sync", std::to_string(window) });
    for (int step = 0; step < 8; ++step)
        desktop.run({ "xdotool", "key", "--clearmodifiers", "plus" });
    QImage large;
    EXPECT_TRUE(waitUntil([&] { return pageArea(large = settled(desktop, window)) != pageArea(normal); }));
    keep(large, "ratio-2-400");
    EXPECT_TRUE(hasText(pageArea(large)));
    EXPECT_EQ(contents(log).find("could not draw"), std::string::npos) << contents(log);
    EXPECT_FALSE(dvipm.waitForExit(0ms)) << "dvipm ended";
}

// Ctrl+I on the screen: every pixel of the page inverted, the desk as it
// was; the next start shows dark pages too.
TEST_F(Dvipm, DarkPagesOnTheScreen)
{
    typesetPages(documents(), "paper", 3);
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    fs::path log = root_ / "dvipm.log";
    const std::string config = "XDG_CONFIG_HOME=" + (root_ / "config").string();
    Process dvipm = startDvipm(desktop, "paper.dvi", log, { config });
    unsigned long window = 0;
    ASSERT_TRUE(waitUntil([&] { return (window = dvipmWindow(desktop)) != 0; })) << "dvipm shows no window";
    QImage light = settled(desktop, window);
    ASSERT_TRUE(hasText(pageArea(light)));
    desktop.run({ "xdotool", "key", "--clearmodifiers", "ctrl+i" });
    QImage dark;
    ASSERT_TRUE(waitUntil([&] { return pageArea(dark = settled(desktop, window)) != pageArea(light); }));
    keep(light, "light-pages");
    keep(dark, "dark-pages");
    // The page: the white of the light image's middle row, between the desk
    // on either side.
    int row = light.height() / 2, left = 0, right = light.width() - 1;
    while (left < right && light.pixel(left, row) != 0xffffffffu)
        ++left;
    while (right > left && light.pixel(right, row) != 0xffffffffu)
        --right;
    ASSERT_GT(right - left, light.width() / 2) << "no page in the middle of the window";
    QRect page(left, light.height() / 4, right - left + 1, light.height() / 2);
    int inverted = 0;
    for (int y = page.top(); y <= page.bottom(); ++y)
        for (int x = page.left(); x <= page.right(); ++x)
            inverted += (dark.pixel(x, y) & 0xffffff) == (~light.pixel(x, y) & 0xffffff);
    EXPECT_EQ(inverted, page.width() * page.height());
    EXPECT_EQ(dark.pixel(left - 3, row), light.pixel(left - 3, row)) << "the desk changed";
    dvipm.stop();

    Process again = startDvipm(desktop, "paper.dvi", log, { config });
    ASSERT_TRUE(waitUntil([&] { return (window = dvipmWindow(desktop)) != 0; })) << "dvipm shows no window";
    QImage next = settled(desktop, window);
    EXPECT_EQ(next.pixel(left + 5, row), 0xff000000u) << "not dark after a new start";
    again.stop();
}

// Directories of instances that have ended are removed at start; that of
// one that runs, and others' files, are left.
TEST_F(Dvipm, DirectoriesOfEndedInstancesAreRemovedAtStart)
{
    write(documents() / "paper.dvi", typeset("one"));
    fs::create_directories(temp());
    auto made = [&](const std::string& name, bool lockFile) {
        fs::create_directories(temp() / name);
        write(temp() / name / "document-1.dvi", "old");
        if (lockFile)
            write(temp() / name / "running", "");
    };
    made("dvipm-ended1", true);
    made("dvipm-lockless", false);
    made("dvipm-running", true);
    made("other-dir", false);
    // Two hours ago: long after an instance's first moments.
    timespec old[2] = { { time(nullptr) - 7200, 0 }, { time(nullptr) - 7200, 0 } };
    ASSERT_EQ(utimensat(AT_FDCWD, (temp() / "dvipm-lockless").c_str(), old, 0), 0);
    int lock = open((temp() / "dvipm-running" / "running").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);

    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    Process dvipm = startDvipm(desktop, "paper.dvi", root_ / "dvipm.log");
    ASSERT_TRUE(waitUntil([&] { return dvipmWindow(desktop) != 0; })) << "dvipm shows no window";
    EXPECT_FALSE(fs::exists(temp() / "dvipm-ended1"));
    EXPECT_FALSE(fs::exists(temp() / "dvipm-lockless"));
    EXPECT_TRUE(fs::exists(temp() / "dvipm-running" / "document-1.dvi"));
    EXPECT_TRUE(fs::exists(temp() / "other-dir"));
    dvipm.stop();
    close(lock);
    fs::remove_all(temp() / "dvipm-running");
    fs::remove_all(temp() / "other-dir");
    EXPECT_TRUE(fs::is_empty(temp())) << "dvipm's own directory is left";
}

// --help and --version are answered without a display (and without Qt's
// platform, which would abort for want of one).
TEST(DvipmOptions, HelpAndVersionNeedNoDisplay)
{
    struct Case {
        const char* option;
        const char* begins;
    } cases[] = {
        { "--help", "Usage: dvipm [options] [file]\n" },
        { "-h", "Usage: dvipm [options] [file]\n" },
        { "--version", "dvipm " },
        { "-v", "dvipm " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        std::string command
            = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '") + DVIPM_BINARY + "' " + c.option;
        FILE* out = popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string said;
        for (int ch; (ch = std::fgetc(out)) != EOF;)
            said += char(ch);
        int status = pclose(out);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(said.rfind(c.begins, 0), 0u) << said;
    }
}

} // namespace
