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

#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using e2e::contents;
using e2e::processWith;
using e2e::starts;
using e2e::Varek;
using e2e::waitForEnd;
using support::count;
using support::Desktop;
using support::Process;
using support::waitUntil;
using namespace std::chrono_literals;

namespace {

void write(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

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

} // namespace
