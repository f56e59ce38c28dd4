// SPDX-License-Identifier: GPL-2.0-or-later
// The first error's place in logs as TeX Live writes them: the
// -file-line-error form, the "l.N" form in the file the parentheses say is
// open, a name TeX broke across lines, and logs that name no line.
#include "core/globals.h"
#include "jobs/texlog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds whole log texts to FindTexError and checks the file and line it reports for the first
// error. The rows share one opening, which leaves a single file open, and add the lines that
// matter for their case. One test walks the table, and another passes a file name too long for the
// caller's buffer.
struct Case {
    const char* what;
    std::string log;
    const char* file; // nullptr: no place
    ULONG line;
};

// The parentheses matter here. main.tex is opened, article.cls and size10.clo open inside it and
// close again, and main.aux opens and closes on one line, so at the end only ./main.tex is still
// open.
const std::string head
    = "This is pdfTeX, Version 3.141592653-2.6-1.40.24 (TeX Live 2022/Debian) (preloaded "
      "format=latex 2026.12.31)  31 DEC 2026 22:40\nentering extended mode\n**main.tex\n(./main.tex\n"
      "LaTeX2e <2022-11-01> patch level 1\n(/usr/share/texlive/texmf-dist/tex/latex/base/article.cls\n"
      "Document Class: article 2022/07/02 v1.4n Standard LaTeX document class\n"
      "(/usr/share/texlive/texmf-dist/tex/latex/base/size10.clo\nFile: size10.clo 2022/07/02 v1.4n\n)"
      "\n\\c@part=\\count185\n)\n(./main.aux)\n";

// Must stay below head: objects in one source file are initialized in the order they are defined,
// and these rows are built from that string. In the row with the broken name, the page numbers
// take 61 characters and "(./chapters/part-o" 18, which makes the 79 at which TeX breaks a log
// line by default. The two parts must be joined before the name is used.
const Case cases[] = {
    { "file-line-error", head + "(./chap.tex\n./chap.tex:12: Undefined control sequence.\nl.12 \\undefinedcommand\n",
        "./chap.tex", 12 },
    { "the first of two errors",
        head
            + "./main.tex:7: Undefined control sequence.\nl.7 \\foo\n(./chap.tex\n./chap.tex:12: Missing $ inserted.\n",
        "./main.tex", 7 },
    { "l.N in the file open", head + "(./chap.tex\n! Undefined control sequence.\nl.12 \\undefinedcommand\n",
        "./chap.tex", 12 },
    { "l.N after the input file closed", head + "(./chap.tex) [1]\n! Undefined control sequence.\nl.9 \\oops\n",
        "./main.tex", 9 },
    { "a name broken at TeX's line length",
        head
            + "[1] [2] [3] [4] [5] [6] [7] [8] [9] [10] [11] [12] [13] [14] (./chapters/part-o\nne/introduction.tex\n"
              "! Undefined control sequence.\nl.3 \\x\n",
        "./chapters/part-one/introduction.tex", 3 },
    { "an error in a package",
        head + "(/usr/share/texlive/texmf-dist/tex/latex/tools/calc.sty\n! Bad math.\nl.40 \\y\n",
        "/usr/share/texlive/texmf-dist/tex/latex/tools/calc.sty", 40 },
    { "a good run", head + "(./chap.tex) [1] [2]\nOutput written on main.dvi (2 pages, 912 bytes).\n", nullptr, 0 },
    { "an error without a line", head + "! Emergency stop.\n<*> main.tex\n*** (job aborted, no legal \\end found)\n",
        nullptr, 0 },
    { "an empty log", "", nullptr, 0 },
};

TEST(TexLog, TheFirstErrorsPlace)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with a text that no row expects, so a match below shows that the call wrote the
        // name.
        CHAR szFile[CCHTEXT] = "unchanged";
        ULONG ulLine = 0;
        BOOL fFound = FindTexError(c.log, szFile, sizeof szFile, &ulLine);
        // For logs without a place only the return value is checked; what the two outputs hold
        // then is left open.
        if (!c.file) {
            EXPECT_FALSE(fFound);
            continue;
        }
        ASSERT_TRUE(fFound);
        EXPECT_STREQ(szFile, c.file);
        EXPECT_EQ(ulLine, c.line);
    }
}

TEST(TexLog, ANameThatDoesNotFitIsNoPlace)
{
    // The name has 2 + 100 + 4 = 106 characters. It must be refused and not cut, as a cut name
    // would point to a file that does not exist or to a wrong one.
    std::string log = "./" + std::string(100, 'x') + ".tex:3: Undefined control sequence.\n";
    CHAR szFile[CCHTEXT];
    ULONG ulLine = 0;
    EXPECT_FALSE(FindTexError(log, szFile, sizeof szFile, &ulLine));
}

} // namespace
