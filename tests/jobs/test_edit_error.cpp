// SPDX-License-Identifier: GPL-2.0-or-later
// Edit after a LaTeX run of Debian's TeX Live that failed in an \input file:
// the editor opens that file at the error's line, in its own syntax,
// whether TeX wrote -file-line-error lines or only "l.N"; once, and not
// after a good run.
#include "drivepath.h"
#include "jobs/jobs.h"
#include "jobs/standin.h"
#include "resources/ids.h"
#include "settings/settings.h"

#include <os2/errors.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Arguments = std::vector<std::string>;

class EditAtError : public StandInTest {
protected:
    void SetUp() override
    {
        if (std::system("kpsewhich -engine=pdftex latex.fmt >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "TeX Live is not installed; scripts/install-deps installs it";
        StandInTest::SetUp();
        // A recording editor under the name of an editor the table knows.
        fs::create_symlink(tool(), dir_ / "vim");
        std::snprintf(editorList.current, CCHTEXT, "%s", drivePath(dir_ / "vim").c_str());
        std::snprintf(programSettings.texProgram, CCHTEXT, "%s", drivePath("/usr/bin/pdftex").c_str());
        optionSettings = OptionSettings { 0, 1, 1, 0, 0 };
        WinSendDlgItemMsg(client(), IDB_FORMATLATEX, BM_SETCHECK, MPFROMSHORT(1), MPVOID);

        std::ofstream(dir_ / "main.tex") << "\\documentclass{article}\n\\begin{document}\nThe paper.\n\\input{chap}\n"
                                            "\\end{document}\n";
        std::string chap;
        for (int line = 1; line <= 11; ++line)
            chap += "Line " + std::to_string(line) + " of the chapter.\n";
        std::ofstream(dir_ / "chap.tex") << chap << "An \\undefinedcommand on line 12.\n";
        std::snprintf(szCurrentFile, CCHTEXT, "%s", drivePath(dir_ / "main.tex").c_str());
        // TeX runs where the file chooser would have gone: the file's directory.
        ULONG ulLogical;
        ULONG cbDir = sizeof szPreviousDir_;
        DosQueryCurrentDisk(&ulPreviousDrive_, &ulLogical);
        DosQueryCurrentDir(0, (PBYTE)szPreviousDir_, &cbDir);
        std::string dir = drivePath(dir_.path());
        ASSERT_EQ(DosSetDefaultDisk(dir[0] - 'A' + 1), NO_ERROR);
        ASSERT_EQ(DosSetCurrentDir(dir.c_str() + 2), NO_ERROR);
    }

    void TearDown() override
    {
        if (ulPreviousDrive_ == 0)
            return;
        DosSetDefaultDisk(ulPreviousDrive_);
        DosSetCurrentDir((std::string("\\") + szPreviousDir_).c_str());
    }

    static void press(USHORT command) { WinSendMsg(client(), WM_COMMAND, MPFROMSHORT(command), MPVOID); }
    static std::string text(USHORT id)
    {
        CHAR sz[CCHTEXT];
        WinQueryDlgItemText(client(), id, sizeof sz, sz);
        return sz;
    }

    // Runs TeX with the template to its end, answering its failure's box.
    void runTex(const char* latexArgs, bool fails)
    {
        std::snprintf(programSettings.latexArgs, CCHTEXT, "%s", latexArgs);
        if (fails)
            answerNextBox(Answer::enter);
        press(IDB_TEX);
        ASSERT_EQ(text(IDT_TEX), "x");
        ASSERT_TRUE(waitUntil([] { return text(IDT_TEX) == "-"; }));
    }

    // The editor's arguments at its next start.
    Arguments edit()
    {
        size_t before = runs().size();
        press(IDB_EDIT);
        EXPECT_TRUE(waitUntil([&] { return runs().size() > before && text(IDT_EDIT) == "-"; }));
        Arguments run = runs().empty() ? Arguments() : runs().back();
        return run.empty() ? run : Arguments(run.begin() + 1, run.end());
    }

    std::string chap() const { return fs::canonical(dir_ / "chap.tex").string(); }
    std::string main() const { return fs::canonical(dir_ / "main.tex").string(); }

    ULONG ulPreviousDrive_ = 0;
    CHAR szPreviousDir_[CCHTEXT] = "";
};

TEST_F(EditAtError, TheEditorOpensTheInputFileAtTheErrorsLine)
{
    struct Case {
        const char* latexArgs;
    } cases[] = {
        { "-interaction=nonstopmode -file-line-error &latex %1.TEX" },
        { "-interaction=nonstopmode &latex %1.TEX" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latexArgs);
        runTex(c.latexArgs, true);
        const char* failed = "TeX-process:\rAn error occured or the user canceld this session.";
        auto boxes = trace("msgbox");
        ASSERT_FALSE(boxes.empty());
        EXPECT_TRUE(boxes.back().mentions("text", failed)) << boxes.back();
        EXPECT_EQ(edit(), (Arguments { "+12", chap() }));
        // Once: the press after goes to the file again.
        EXPECT_EQ(edit(), (Arguments { main() }));
    }
}

TEST_F(EditAtError, AGoodRunLeavesEditOnTheFile)
{
    runTex("-interaction=nonstopmode -file-line-error &latex %1.TEX", true);
    std::ofstream(dir_ / "chap.tex") << "A chapter without errors.\n";
    runTex("-interaction=nonstopmode -file-line-error &latex %1.TEX", false);
    EXPECT_EQ(edit(), (Arguments { main() }));
}

} // namespace
