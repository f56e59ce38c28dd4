// SPDX-License-Identifier: GPL-2.0-or-later
// The job commands with real sessions of a stand-in tool: what it is started
// with, what each end gives back, and how refusals lead the user on.
#include "drivepath.h"
#include "jobs/jobs.h"
#include "jobs/standin.h"
#include "preview/preview.h"
#include "resources/ids.h"
#include "settings/settings.h"
#include "support/threads.h"
#include "support/wait.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class Jobs : public StandInTest {
protected:
    void SetUp() override
    {
        StandInTest::SetUp();
        ProgramSettings& ps = programSettings;
        std::snprintf(ps.latexArgs, CCHTEXT, "&latex %%1.TEX");
        std::snprintf(ps.previewerArgs, CCHTEXT, "%%1.DVI");
        std::snprintf(ps.printer1Args, CCHTEXT, "-o %%2.ps %%1.DVI");
        for (USHORT id : { IDB_TEX, IDB_PREVIEW, IDB_PRINT })
            WinEnableWindow(WinWindowFromID(client(), id), TRUE);
    }

    void TearDown() override
    {
        StandInTest::TearDown();
        waitUntil([] { return !anyRunning(); });
    }

    // A slot's session, read under its mutex as the monitor threads write
    // it; the job runs while it is not 0.
    static ULONG session(JobSlot& job, HMTX hmtx)
    {
        // Each slot's session id has a mutex of its own, and the caller has to pass the one that
        // belongs to the slot. An id of 0 means no session.
        DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT);
        ULONG id = job.idSession;
        DosReleaseMutexSem(hmtx);
        return id;
    }

    static bool running(JobSlot& job, HMTX hmtx) { return session(job, hmtx) != 0; }

    static bool anyRunning()
    {
        return session(aJobs[IX_EDIT].slot, aJobs[IX_EDIT].hmtx) || session(aJobs[IX_TEX].slot, aJobs[IX_TEX].hmtx)
            || session(aJobs[IX_PREVIEW].slot, aJobs[IX_PREVIEW].hmtx)
            || session(aJobs[IX_PRINT].slot, aJobs[IX_PRINT].hmtx)
            || session(aJobs[IX_PRESCAN].slot, aJobs[IX_PRESCAN].hmtx);
    }

    // A command whose file is not there: one box names the file, and the
    // file chooser opens instead of the editor.
    void pressWithoutFile(USHORT command, const std::string& file)
    {
        answerNextBox(Answer::enter);
        press(command);
        auto boxes = trace("msgbox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].mentions("text", QString::fromStdString(file))) << boxes[0];
        EXPECT_EQ(nextPostedCommand(), IDM_SELECT) << "no editor runs: the file chooser opens";
    }

    // Sets the current file to a file in the test's directory, made there
    // when `make` is set.
    std::string currentFile(const std::string& name, bool make = true)
    {
        if (make)
            std::ofstream(dir_ / name) << "\\bye\n";
        std::string path = drivePath(dir_ / name);
        // The shell's global is written directly, so no file dialog takes part in the choice.
        std::snprintf(szCurrentFile, CCHTEXT, "%s", path.c_str());
        return path;
    }

    static std::string text(USHORT id)
    {
        CHAR sz[CCHTEXT];
        WinQueryDlgItemText(client(), id, sizeof sz, sz);
        return sz;
    }

    static bool enabled(USHORT id) { return WinIsWindowEnabled(WinWindowFromID(client(), id)); }

    static bool menuEnabled(USHORT id)
    {
        HWND menu = WinWindowFromID(hwndFrame, FID_MENU);
        // TRUE extends the search to the submenus, where the commands are. The reply holds the
        // attribute bits asked for, so an enabled item gives 0.
        return !(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_DISABLED)))
            & MIA_DISABLED);
    }

    // The command is sent, not posted, so it has been carried out when this returns and its effect
    // can be read at once. A message box it raises comes up inside the call, so answerNextBox()
    // has to be called before.
    static void press(USHORT command) { WinSendMsg(client(), WM_COMMAND, MPFROMSHORT(command), MPVOID); }

    // The next posted command, taken off the queue without running it (it
    // would open a dialog).
    static USHORT nextPostedCommand()
    {
        QMSG qmsg;
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            // WinGetMsg gives FALSE for a quit message, which is passed over here. Other messages
            // are dispatched as usual, and 0 in the end means that no command came for the client.
            if (!WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
                continue;
            if (qmsg.msg == WM_COMMAND && qmsg.hwnd == client())
                return SHORT1FROMMP(qmsg.mp1);
            WinDispatchMsg(hab, &qmsg);
        }
        return 0;
    }
};

TEST_F(Jobs, TexRunsOnTheTexFileOfAPrescannerFileWithSlashes)
{
    std::ofstream(dir_ / "PAPER.TEX") << "\\bye\n";
    std::string mor = currentFile("PAPER.MOR");
    std::string tex = mor.substr(0, mor.size() - 4) + ".TEX";
    for (char& c : tex)
        if (c == '\\')
            c = '/';

    press(IDB_TEX);
    EXPECT_EQ(text(IDT_TEX), "x");
    EXPECT_FALSE(menuEnabled(IDM_SELECT));
    EXPECT_FALSE(menuEnabled(IDM_TEXOPTIONS));
    EXPECT_FALSE(enabled(IDB_PREVIEW));
    EXPECT_FALSE(enabled(IDB_PRINT));
    EXPECT_STREQ(aJobs[IX_TEX].slot.szFile, tex.c_str()) << "slash mode rewrites the job's file";
    ASSERT_TRUE(waitUntil([] { return text(IDT_TEX) == "-"; }));

    auto lines = runs();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
        (std::vector<std::string> {
            fs::canonical(fs::current_path()).string(), "&plain", (dir_ / "PAPER.TEX").string() }));
    EXPECT_TRUE(enabled(IDB_PREVIEW));
    EXPECT_TRUE(enabled(IDB_PRINT));
    EXPECT_TRUE(menuEnabled(IDM_TEXOPTIONS));
    EXPECT_TRUE(menuEnabled(IDM_SELECT));
}

TEST_F(Jobs, TexResultsGiveTheirMessagesAndGiveEverythingBack)
{
    // latexmk under its own name: its failure codes are TeX's failure.
    fs::path latexmk = dir_ / "latexmk";
    fs::create_symlink(tool(), latexmk);
    const char* failed = "TeX-process:\rAn error occured or the user canceld this session.";
    const char* unknown = "TeX-process:\rNot identifiable error.";
    struct Case {
        bool latexmk;
        int result;
        const char* message; // nullptr: no box, and the drop refresh is asked for
    } cases[] = {
        { false, 0, nullptr },
        { false, 1, failed },
        { false, 2, failed },
        { false, 3, "TeX-process:\rAn internal TeX-error occured or TeX ran out of space." },
        { false, 5, unknown },
        { false, 12, unknown },
        { true, 0, nullptr },
        { true, 1, failed },
        { true, 12, failed },
        { true, 3, failed },
    };
    currentFile("PAPER.TEX");
    std::string tool = programSettings.texProgram;
    optionSettings.previewUpdate = 1;
    previewerIsDvipm = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.latexmk ? "latexmk " : "tex ") + std::to_string(c.result));
        std::snprintf(programSettings.texProgram, CCHTEXT, "%s", c.latexmk ? drivePath(latexmk).c_str() : tool.c_str());
        setExit(c.result);
        ShellTest::SetUp(); // empty trace
        if (c.message)
            answerNextBox(Answer::enter);
        press(IDB_TEX);
        ASSERT_EQ(text(IDT_TEX), "x");
        ASSERT_TRUE(waitUntil([] { return text(IDT_TEX) == "-"; }));
        quitPosted();

        auto boxes = trace("msgbox");
        auto alarms = trace("alarm");
        size_t refreshes = dispatched(WM_REFRESHPREVIEW);
        if (c.message) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(boxes[0].mentions("text", c.message)) << boxes[0];
            EXPECT_EQ(boxes[0].number("style"), 16416) << boxes[0];
            ASSERT_EQ(alarms.size(), 1u);
            EXPECT_EQ(alarms[0].number("type"), 2) << alarms[0];
            EXPECT_EQ(refreshes, 0u);
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_TRUE(alarms.empty());
            EXPECT_EQ(refreshes, 1u);
        }
        EXPECT_TRUE(enabled(IDB_PREVIEW));
        EXPECT_TRUE(enabled(IDB_PRINT));
        EXPECT_TRUE(menuEnabled(IDM_TEXOPTIONS));
        DosRequestMutexSem(aJobs[IX_TEX].hmtx, SEM_INDEFINITE_WAIT);
        ULONG result = aJobs[IX_TEX].slot.ulResult;
        DosReleaseMutexSem(aJobs[IX_TEX].hmtx);
        EXPECT_EQ(result, ULONG(c.result)) << "the slot keeps the result as it came";
    }
}

TEST_F(Jobs, PreviewAndPrintWithoutDviNameItAndLeadOn)
{
    std::string tex = currentFile("PAPER.TEX");
    std::string dvi = tex.substr(0, tex.size() - 4) + ".DVI";
    for (USHORT command : { IDB_PREVIEW, IDB_PRINT }) {
        SCOPED_TRACE(command);
        ShellTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(pressWithoutFile(command, dvi));
        EXPECT_EQ(text(command == IDB_PREVIEW ? IDT_PREVIEW : IDT_PRINT), "-");
        EXPECT_TRUE(runs().empty());
    }

    // While the editor runs, it is brought forward instead.
    holdTools();
    press(IDB_EDIT);
    ASSERT_EQ(text(IDT_EDIT), "x");
    answerNextBox(Answer::enter);
    press(IDB_PREVIEW);
    EXPECT_EQ(nextPostedCommand(), IDB_EDIT);
}

// With PDF output Preview and Print take the PDF file, and ask for it.
TEST_F(Jobs, PreviewAndPrintTakeTheFileOfTheChosenOutput)
{
    std::string tex = currentFile("PAPER.TEX");
    std::string pdf = tex.substr(0, tex.size() - 4) + ".PDF";
    std::ofstream(dir_ / "PAPER.DVI") << "dvi";
    std::snprintf(programSettings.previewerArgs, CCHTEXT, "%%1.PDF");
    std::snprintf(programSettings.printer1Args, CCHTEXT, "%%1.PDF %%2.ps");
    outputSettings.output = OUTPUT_PDF;
    for (USHORT command : { IDB_PREVIEW, IDB_PRINT }) {
        SCOPED_TRACE(command);
        ShellTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(pressWithoutFile(command, pdf));
    }
    EXPECT_TRUE(runs().empty()) << "a job ran on the DVI file";

    std::ofstream(dir_ / "paper.pdf") << "%PDF-1.5";
    for (USHORT command : { IDB_PREVIEW, IDB_PRINT }) {
        press(command);
        ASSERT_TRUE(waitUntil([&] { return text(command == IDB_PREVIEW ? IDT_PREVIEW : IDT_PRINT) == "-"; }));
    }
    outputSettings.output = OUTPUT_DVI;
    auto lines = runs();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].back(), (dir_ / "paper.pdf").string()) << "Preview";
    EXPECT_EQ(lines[1][lines[1].size() - 2], (dir_ / "paper.pdf").string()) << "Print";
}

// A print template that pipes into a program names it when PATH lacks it,
// and starts nothing; Options, Printer opens to choose the other printer.
TEST_F(Jobs, PrintNamesAMissingPrinterProgram)
{
    currentFile("PAPER.TEX");
    std::ofstream(dir_ / "PAPER.DVI") << "dvi";
    struct Case {
        const char* args;
        bool missing;
    } cases[] = {
        { "-R2 -o !notthere-lpr %1.DVI", true },
        { "-o!notthere-lpr %1.DVI", true },
        { "-o \"!notthere-lpr -P office\" %1.DVI", true },
        { "%1.DVI \"|notthere-lpr\"", true },
        { "-o !sh %1.DVI", false },
        { "%1.DVI |sh", false },
        { "-o %1.PS %1.DVI", false },
        // A "!" that is no output of dvips is a file name.
        { "!notthere-lpr %1.DVI", false },
    };
    size_t started = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::snprintf(programSettings.printer1Args, CCHTEXT, "%s", c.args);
        ShellTest::SetUp();
        if (c.missing)
            answerNextBox(Answer::enter);
        press(IDB_PRINT);
        auto boxes = trace("msgbox");
        if (c.missing) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(boxes[0].mentions("text", "notthere-lpr")) << boxes[0];
            EXPECT_TRUE(boxes[0].mentions("text", "Printer program could not be found!")) << boxes[0];
            EXPECT_EQ(nextPostedCommand(), IDM_PRINTER);
            EXPECT_EQ(text(IDT_PRINT), "-");
        } else {
            EXPECT_TRUE(boxes.empty());
            ASSERT_TRUE(waitUntil([&] { return text(IDT_PRINT) == "-"; }));
            ++started;
        }
        EXPECT_EQ(runs().size(), started);
    }
}

// latexmk runs TeX again after a failure only when told to: the press after
// a failed run passes -g, the press after a good one does not.
TEST_F(Jobs, LatexmkIsToldToRunAgainAfterAFailure)
{
    fs::path latexmk = dir_ / "latexmk";
    fs::create_symlink(tool(), latexmk);
    std::string tool = programSettings.texProgram;
    currentFile("PAPER.TEX");
    struct Case {
        bool latexmk;
        int result;
        bool forced; // -g before the template's arguments
    } cases[] = {
        { true, 0, false },
        { true, 12, false },
        { true, 0, true },
        { true, 0, false },
        { false, 1, false },
        { false, 0, false }, // not latexmk: nothing added
        { true, 0, false },
    };
    DosRequestMutexSem(aJobs[IX_TEX].hmtx, SEM_INDEFINITE_WAIT);
    aJobs[IX_TEX].slot.ulResult = 0;
    DosReleaseMutexSem(aJobs[IX_TEX].hmtx);
    size_t run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(run) + (c.latexmk ? " latexmk " : " tex ") + std::to_string(c.result));
        std::snprintf(programSettings.texProgram, CCHTEXT, "%s", c.latexmk ? drivePath(latexmk).c_str() : tool.c_str());
        setExit(c.result);
        if (c.result)
            answerNextBox(Answer::enter);
        press(IDB_TEX);
        ASSERT_TRUE(waitUntil([] { return text(IDT_TEX) == "-"; }));
        quitPosted();
        auto lines = runs();
        ASSERT_EQ(lines.size(), ++run);
        std::vector<std::string> args(lines.back().begin() + 1, lines.back().end());
        ASSERT_FALSE(args.empty());
        EXPECT_EQ(args[0] == "-g", c.forced);
        EXPECT_EQ(args.back(), (dir_ / "PAPER.TEX").string());
    }
}

TEST_F(Jobs, AMissingProgramOpensTheDialogWhereItIsSet)
{
    currentFile("PAPER.TEX");
    // Neither program file is ever made. The settings keep their form and only the file is
    // missing, so each refusal has to lead to the dialog for its own setting.
    std::snprintf(programSettings.texProgram, CCHTEXT, "%s", drivePath(dir_ / "NOTEX").c_str());
    std::snprintf(editorList.current, CCHTEXT, "%s", drivePath(dir_ / "NOEDIT").c_str());
    struct Case {
        USHORT command;
        USHORT posted;
    } cases[] = { { IDB_TEX, IDM_PROGRAMS }, { IDB_EDIT, IDM_EDITOR } };
    for (const Case& c : cases) {
        answerNextBox(Answer::enter);
        press(c.command);
        EXPECT_EQ(nextPostedCommand(), c.posted);
    }
    EXPECT_TRUE(runs().empty());
}

// A start's box holds nothing that a job's end waits for: the editor that
// ends while TeX's missing program is said is marked ended under the box.
TEST_F(Jobs, AJobThatEndsWhileAStartsBoxIsOpenIsMarkedEndedUnderIt)
{
    currentFile("PAPER.TEX");
    holdTools();
    press(IDB_EDIT);
    ASSERT_EQ(text(IDT_EDIT), "x");
    ASSERT_TRUE(waitUntil([this] { return runs().size() == 1; }));
    std::snprintf(programSettings.texProgram, CCHTEXT, "%s", drivePath(dir_ / "NOTEX").c_str());

    std::string markUnderBox = "no box came";
    auto deadline = std::chrono::steady_clock::now() + support::kWatchdog;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) {
            if (std::chrono::steady_clock::now() > deadline)
                poll.stop();
            return;
        }
        if (released_.empty() || !fs::exists(released_))
            release();
        markUnderBox = text(IDT_EDIT);
        if (markUnderBox == "-" || std::chrono::steady_clock::now() > deadline) {
            poll.stop();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    poll.start(20);
    press(IDB_TEX);
    EXPECT_EQ(markUnderBox, "-");
    EXPECT_EQ(nextPostedCommand(), IDM_PROGRAMS);
}

TEST_F(Jobs, ATemplateThatWouldNotFitRefusesTheJob)
{
    currentFile("PAPER.TEX");
    std::snprintf(programSettings.previewerArgs, CCHTEXT, "%s",
        std::string(20, 'x').append("%0%0%0%0%0%0%0%0%0%0%0%0%0%0").c_str());
    std::ofstream(dir_ / "PAPER.DVI") << "dvi";
    answerNextBox(Answer::enter);
    press(IDB_PREVIEW);
    auto boxes = trace("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].mentions("text", "Arguments are too long!")) << boxes[0];
    EXPECT_EQ(session(aJobs[IX_PREVIEW].slot, aJobs[IX_PREVIEW].hmtx), 0u);
    EXPECT_EQ(text(IDT_PREVIEW), "-");
    EXPECT_TRUE(runs().empty());
}

TEST_F(Jobs, ASecondPressStopsASessionWithoutWindowAndItsEndIsDiscarded)
{
    currentFile("PAPER.TEX");
    holdTools();
    std::vector<pid_t> reading = support::threadsBlockedIn(SYS_recvmsg);
    press(IDB_TEX);
    ASSERT_EQ(text(IDT_TEX), "x");
    ASSERT_TRUE(waitUntil([this] { return runs().size() == 1; }));
    // The job's monitor waits for the session's end on the termination queue.
    std::vector<pid_t> monitors;
    ASSERT_TRUE(waitUntil([&] {
        monitors.clear();
        for (pid_t tid : support::threadsBlockedIn(SYS_recvmsg))
            if (std::find(reading.begin(), reading.end(), tid) == reading.end())
                monitors.push_back(tid);
        return monitors.size() == 1;
    }));

    // Without a display the tool has no window to bring forward.
    answerNextBox(Answer::enter);
    press(IDB_TEX);
    EXPECT_EQ(text(IDT_TEX), "-");
    EXPECT_EQ(session(aJobs[IX_TEX].slot, aJobs[IX_TEX].hmtx), 0u);
    EXPECT_FALSE(running(aJobs[IX_TEX].slot, aJobs[IX_TEX].hmtx));
    EXPECT_FALSE(trace("msgbox").empty()) << "the failed selection is reported";

    // The stopped session's end still arrives, and changes nothing.
    ASSERT_TRUE(waitUntil([] { return support::count(trace("session"), { { "op", "end" } }) > 0; }));
    ShellTest::SetUp();
    // Whatever the monitor does with the end, it has done when it has ended.
    ASSERT_TRUE(support::waitUntilEnded(monitors[0]));
    quitPosted();
    EXPECT_FALSE(enabled(IDB_PREVIEW)) << "no job-ended message gave the buttons back";
    EXPECT_FALSE(menuEnabled(IDM_TEXOPTIONS));
}

TEST_F(Jobs, EditEndingWhileTexRunsGivesSelectBackAtOnce)
{
    currentFile("PAPER.TEX");
    holdTools();
    press(IDB_TEX);
    ASSERT_EQ(text(IDT_TEX), "x");
    // The running TeX tool keeps the variable it was started with and stays held, while the editor
    // starts without it and ends at once.
    unsetenv("VAREK_TOOL_WAIT");
    press(IDB_EDIT);
    ASSERT_EQ(text(IDT_EDIT), "x");
    ASSERT_TRUE(waitUntil([] { return text(IDT_EDIT) == "-"; }));
    // Select has to come back with the editor's end alone; the next check shows that TeX is still
    // running at this moment.
    EXPECT_TRUE(menuEnabled(IDM_SELECT));
    EXPECT_EQ(text(IDT_TEX), "x");
}

TEST_F(Jobs, TwoSessionsEndingTogetherAreBothHandled)
{
    currentFile("PAPER.TEX");
    std::ofstream(dir_ / "PAPER.DVI") << "dvi";
    holdTools();
    press(IDB_EDIT);
    press(IDB_PREVIEW);
    ASSERT_EQ(text(IDT_EDIT), "x");
    ASSERT_EQ(text(IDT_PREVIEW), "x");
    ASSERT_TRUE(waitUntil([this] { return runs().size() == 2; }));
    release();
    ASSERT_TRUE(waitUntil([] { return text(IDT_EDIT) == "-" && text(IDT_PREVIEW) == "-"; }));
    EXPECT_FALSE(
        running(aJobs[IX_EDIT].slot, aJobs[IX_EDIT].hmtx) || running(aJobs[IX_PREVIEW].slot, aJobs[IX_PREVIEW].hmtx));
    EXPECT_TRUE(menuEnabled(IDM_SELECT));
}

TEST_F(Jobs, TexMarksTheRunningPreviewerOutOfDate)
{
    currentFile("PAPER.TEX");
    std::ofstream(dir_ / "PAPER.DVI") << "dvi";
    holdTools();
    press(IDB_PREVIEW);
    ASSERT_EQ(text(IDT_PREVIEW), "x");
    press(IDB_TEX);
    // The previewer is held and still runs, so its mark changes from "x" to "!" as soon as TeX
    // starts on the file.
    EXPECT_EQ(text(IDT_PREVIEW), "!");
    EXPECT_EQ(text(IDT_PRINT), "-") << "only running jobs are marked";
}

// What each job's program receives for a file in a directory with a blank,
// with the default templates, the README's for TeX Live and one that quotes
// its placeholders: the file is always one argument.
TEST_F(Jobs, EveryJobGetsAFileWithBlanksAsOneArgument)
{
    fs::create_directories(dir_ / "my docs");
    currentFile("my docs/my paper.tex");
    // The files have small extensions while the templates say .TEX and .DVI. The jobs have to pass
    // the names as they are on disk, but "%1.PS" has no file to match and keeps its capitals.
    std::ofstream(dir_ / "my docs/my paper.dvi") << "dvi";
    const std::string tex = (dir_ / "my docs/my paper.tex").string();
    const std::string dvi = (dir_ / "my docs/my paper.dvi").string();
    const std::string stem = (dir_ / "my docs/my paper").string();
    // TeX ends a name at a blank unless it is in quotes of TeX's own.
    const std::string texQuoted = '"' + tex + '"';
    ProgramSettings& ps = programSettings;
    struct Case {
        USHORT command;
        PSZ templ; // nullptr: the Edit job, which has none
        const char* text;
        std::vector<std::string> args;
    } cases[] = {
        { IDB_EDIT, nullptr, "", { tex } },
        { IDB_TEX, ps.texArgs, "&plain %1.TEX", { "&plain", texQuoted } },
        { IDB_TEX, ps.texArgs, "&etex %1.TEX", { "&etex", texQuoted } },
        { IDB_TEX, ps.texArgs, "-interaction=nonstopmode \"%1.TEX\"", { "-interaction=nonstopmode", texQuoted } },
        { IDB_PREVIEW, ps.previewerArgs, "@lj.cnf // /ocr=2/fl=-1/o2/s2/oucm/hx1in/hy1in %1",
            { "@lj.cnf", "//", "/ocr=2/fl=-1/o2/s2/oucm/hx1in/hy1in", stem } },
        { IDB_PREVIEW, ps.previewerArgs, "%1.DVI", { dvi } },
        { IDB_PRINT, ps.printer1Args, "@lj.cnf // /od+ /po:prn %1", { "@lj.cnf", "//", "/od+", "/po:prn", stem } },
        { IDB_PRINT, ps.printer1Args, "-o !lpr %1.DVI", { "-o", "!lpr", dvi } },
        { IDB_PRINT, ps.printer1Args, "-o %1.PS %1.DVI", { "-o", stem + ".PS", dvi } },
        { IDB_PRINT, ps.printer1Args, "-o \"%2.ps\" %1.DVI", { "-o", "my paper.ps", dvi } },
    };
    // With these values the TeX job reads texArgs and the Print job printer1Args, the two fields
    // that the cases fill in.
    optionSettings.texVariant = 0;
    optionSettings.printerChoice = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The log is removed before each case, so that its single line belongs to this press.
        fs::remove(log_);
        if (c.templ)
            std::snprintf(c.templ, CCHTEXT, "%s", c.text);
        press(c.command);
        USHORT field = c.command == IDB_EDIT ? IDT_EDIT
            : c.command == IDB_TEX           ? IDT_TEX
            : c.command == IDB_PREVIEW       ? IDT_PREVIEW
                                             : IDT_PRINT;
        ASSERT_EQ(text(field), "x");
        ASSERT_TRUE(waitUntil([field] { return text(field) == "-"; }));
        auto lines = runs();
        ASSERT_EQ(lines.size(), 1u);
        // The first field is the working directory, so the comparison starts behind it. An
        // argument split at a blank would make the list longer and fail.
        std::vector<std::string> args(lines[0].begin() + 1, lines[0].end());
        EXPECT_EQ(args, c.args);
    }
}

// With dup.tex and Dup.tex side by side, the chosen one is the file every
// job works on, also through TeX's rewritten ".TEX" name and the ".DVI"
// name that Preview and Print derive.
TEST_F(Jobs, CaseTwinsEachGetTheirOwnJobs)
{
    // This needs a file system that tells capitals from small letters; on any other, the four
    // names would give only two files.
    for (const char* name : { "dup.tex", "Dup.tex", "dup.dvi", "Dup.dvi" })
        std::ofstream(dir_ / name) << name;
    std::snprintf(programSettings.texArgs, CCHTEXT, "&etex %%1.TEX");
    std::snprintf(programSettings.previewerArgs, CCHTEXT, "%%1.DVI");
    std::snprintf(programSettings.printer1Args, CCHTEXT, "%%1.DVI");
    optionSettings.texVariant = 0;
    optionSettings.printerChoice = 1;
    for (const char* stem : { "dup", "Dup" }) {
        SCOPED_TRACE(stem);
        // The files exist already, so none is made here and only the name is set.
        currentFile(std::string(stem) + ".tex", false);
        struct Job {
            USHORT command, field;
        } jobs[]
            = { { IDB_EDIT, IDT_EDIT }, { IDB_TEX, IDT_TEX }, { IDB_PREVIEW, IDT_PREVIEW }, { IDB_PRINT, IDT_PRINT } };
        fs::remove(log_);
        for (const Job& job : jobs) {
            // The name is set again for each job, so each starts from the chosen file whatever the
            // job before did with szCurrentFile.
            std::strcpy(szCurrentFile, drivePath(dir_ / (std::string(stem) + ".tex")).c_str());
            press(job.command);
            ASSERT_EQ(text(job.field), "x");
            ASSERT_TRUE(waitUntil([&job] { return text(job.field) == "-"; }));
        }
        // Each job has ended before the next is pressed, so the four lines stand in the order of
        // jobs, and the last field of each is the file.
        auto lines = runs();
        ASSERT_EQ(lines.size(), 4u);
        const std::string texFile = (dir_ / (std::string(stem) + ".tex")).string();
        const std::string dviFile = (dir_ / (std::string(stem) + ".dvi")).string();
        EXPECT_EQ(lines[0].back(), texFile) << "Edit";
        EXPECT_EQ(lines[1].back(), texFile) << "TeX";
        EXPECT_EQ(lines[2].back(), dviFile) << "Preview";
        EXPECT_EQ(lines[3].back(), dviFile) << "Print";
    }
}

// latexmk runs its programs through "sh -c" with the file name in double
// quotes, where a shell still runs `...` and $(...) and a '"' ends the
// quotes. Such a name is refused before latexmk starts: the real latexmk,
// started, would run what the name holds.
TEST_F(Jobs, ANameLatexmkWouldHandToAShellIsRefusedAndRunsNothing)
{
    if (!fs::exists("/usr/bin/latexmk"))
        GTEST_SKIP() << "latexmk is not installed; scripts/install-deps installs it";
    ProgramSettings& ps = programSettings;
    for (PSZ program : { ps.texProgram, ps.bigTexProgram })
        std::snprintf(program, CCHTEXT, "%s", drivePath("/usr/bin/latexmk").c_str());
    for (PSZ templ : { ps.texArgs, ps.latexArgs, ps.bigTexArgs, ps.bigLatexArgs })
        std::snprintf(templ, CCHTEXT, "-dvi -pdf- -interaction=nonstopmode \"%%1.TEX\"");
    const fs::path pwned[] = { dir_ / "PWNED", fs::current_path() / "PWNED" };
    for (const char* name : { "a`touch PWNED`.tex", "a\";touch PWNED;\".tex", "a$(touch PWNED).tex" }) {
        SCOPED_TRACE(name);
        ShellTest::SetUp();
        std::string file = currentFile(name);
        answerNextBox(Answer::enter);
        press(IDB_TEX);
        // Had latexmk started, its end is awaited before the look for what it ran.
        ASSERT_TRUE(waitUntil([] { return text(IDT_TEX) == "-"; }));
        for (const fs::path& made : pwned)
            EXPECT_FALSE(fs::exists(made)) << made;
        auto boxes = trace("msgbox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].mentions("text", QString::fromStdString(file))) << boxes[0];
        EXPECT_TRUE(boxes[0].mentions("text", "Filename must not hold ` \" or $: latexmk hands it to a shell!"))
            << boxes[0];
        EXPECT_TRUE(trace("session").empty()) << "nothing was started";
    }
}

// Only those characters, and only for latexmk: every other name reaches it,
// and those names reach other programs.
TEST_F(Jobs, OtherNamesReachLatexmkAndThoseNamesOtherPrograms)
{
    fs::path latexmk = dir_ / "latexmk";
    fs::create_symlink(tool(), latexmk);
    std::string tool = programSettings.bigTexProgram;
    struct Case {
        const char* name;
        bool latexmk;
    } cases[] = {
        { "my paper.tex", true },
        { "it's;a&b|c<d>e(f).tex", true },
        { "50%~#!*?[x]{y}.tex", true },
        { "a`b`$c\"d.tex", false },
    };
    std::snprintf(programSettings.bigTexArgs, CCHTEXT, "-interaction=nonstopmode %%1.TEX");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(log_);
        std::snprintf(
            programSettings.bigTexProgram, CCHTEXT, "%s", c.latexmk ? drivePath(latexmk).c_str() : tool.c_str());
        currentFile(c.name);
        press(IDB_TEX);
        ASSERT_EQ(text(IDT_TEX), "x");
        ASSERT_TRUE(waitUntil([] { return text(IDT_TEX) == "-"; }));
        auto lines = runs();
        ASSERT_EQ(lines.size(), 1u);
        std::string given = lines[0].back();
        // TeX's own quotes keep a name with blanks whole.
        if (given.size() > 1 && given.front() == '"' && given.back() == '"')
            given = given.substr(1, given.size() - 2);
        EXPECT_EQ(given, (dir_ / c.name).string());
    }
}

// A current file that is not fully qualified (the new file in a directory
// too deep to name it whole) is refused by every job with a message, and
// the file chooser opens.
TEST_F(Jobs, AnUnqualifiedCurrentFileIsRefused)
{
    // The name is copied in directly, because currentFile() would build a full path with a drive.
    std::strcpy(szCurrentFile, "NEWTEX.TEX");
    for (USHORT command : { IDB_EDIT, IDB_TEX, IDB_PREVIEW, IDB_PRINT }) {
        SCOPED_TRACE(command);
        // An empty trace for each command makes the single box counted below the one that this
        // command raised.
        ShellTest::SetUp();
        answerNextBox(Answer::enter);
        press(command);
        auto boxes = trace("msgbox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].mentions("text", "Invalid drive or path!")) << boxes[0];
        EXPECT_TRUE(boxes[0].mentions("text", "NEWTEX.TEX")) << boxes[0];
        EXPECT_EQ(nextPostedCommand(), IDM_SELECT);
    }
    // The log is not removed between the rounds, so this one check covers all four commands.
    EXPECT_TRUE(runs().empty());
}

} // namespace
