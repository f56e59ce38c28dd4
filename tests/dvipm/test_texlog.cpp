// SPDX-License-Identifier: GPL-2.0-or-later
// TeX's log beside a document: whether it reports an error, as TeX Live's
// TeX, LaTeX, pdfLaTeX and LuaLaTeX write them, and whether it is the log of
// the run that wrote the document.
#include "texlog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// Checks the reading of logs in two steps: reportsError() judges the bytes of a log alone, and
// runFailed() takes a document's path, finds the log beside it and also weighs the times of both
// files. The first step is tested with a table of texts, the second with real files in a temporary
// directory that each test gets anew. Both tables pair errors with near misses, so a looser
// pattern fails as surely as a stricter one.
TEST(TexLog, ErrorsAndWarnings)
{
    // TeX breaks its log lines at 79 characters, here inside "another". The first piece is exactly
    // that long, so the path is whole only when the two lines are joined.
    const std::string longPath = "./a very long directory name for testing the wrapping of file line errors/and a\n"
                                 "nother one/sub.tex:2: Undefined control sequence.\n";
    struct Case {
        const char* what;
        std::string text;
        bool error;
    } cases[] = {
        { "an error", "(./paper.tex\n! Undefined control sequence.\nl.3 Text \\undefinedcommand\n", true },
        { "a LaTeX error", "! LaTeX Error: File `xcolor.sty' not found.\n", true },
        { "-file-line-error", "(./paper.tex\n./paper.tex:3: Undefined control sequence.\nl.3 Text\n", true },
        { "-file-line-error in a package",
            "/usr/share/texlive/texmf-dist/tex/latex/base/size10.clo:12: LaTeX Error: Oops.\n", true },
        { "-file-line-error of a long path, broken at 79 characters", longPath, true },
        { "a pdfTeX error", "!pdfTeX error: pdflatex (file nofile.png): cannot find image file\n", true },
        { "an error with CRLF line ends", "Text\r\n! Emergency stop.\r\n", true },
        { "an error after a line of 79 characters", std::string(79, 'x') + "\n! Missing $ inserted.\n", true },
        { "warnings only",
            "LaTeX Warning: Reference `nowhere' on page 1 undefined on input line 4.\n\n"
            "LaTeX Warning: There were undefined references.\n"
            "Overfull \\hbox (15.0pt too wide) in paragraph at lines 5--5\n"
            "[]\\OT1/cmr/m/n/10 We meet at 12:30: lunch|\n"
            "pdfTeX warning (dest): name{zz} has been referenced but does not exist, replace\n"
            "d by a fixed one\n"
            "l.5 Text\\newpage\n",
            false },
        { "pdfTeX's warning said as an error is", "! pdfTeX warning (ext4): destination with the same identifier\n",
            false },
        { "the same with -file-line-error", "./paper.tex:7: pdfTeX warning (ext4): destination with the same\n",
            false },
        { "the banner", "This is pdfTeX, Version 3.141592653-2.6-1.40.24 (TeX Live 2022/Debian)  31 DEC 2026 23:18\n",
            false },
        { "a line of marks", "!!! Check this paragraph !!!\n", false },
        { "a file and a time, but no line", "./paper.tex: written at 12:30\n", false },
        { "empty", "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TexLog::reportsError(QByteArray::fromStdString(c.text)), c.error);
    }
}

class TexLogFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    // Truncates, so a case that writes the same name again leaves nothing of the one before. The
    // file's time becomes the present, which changedAt() then replaces.
    void write(const char* name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Its time of change: that many seconds from now, to the second.
    static void changedAt(const QString& file, int seconds)
    {
        // The first entry is the time of access, left alone by UTIME_OMIT; the second is the time
        // of change, with no nanoseconds, so that files differ by whole seconds.
        timespec times[2] = { { 0, UTIME_OMIT }, { time(nullptr) + seconds, 0 } };
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    }

    QTemporaryDir dir_;
};

TEST_F(TexLogFiles, TheLogOfTheRunThatWroteTheFile)
{
    const QByteArray error = "This is pdfTeX\n! Undefined control sequence.\nl.3 \\undefinedcommand\n";
    const QByteArray good = "This is pdfTeX\nOutput written on paper.dvi (4 pages, 372 bytes).\n";
    // The last two cases set the bounds of what is read. With maxBytes of filler before the error,
    // only reading the end of the log finds it; with maxBytes of newlines after it, the error lies
    // wholly before that end.
    struct Case {
        const char* what;
        const char* document;
        QByteArray log; // nothing: there is none
        // Negative for a log older than the document: -5 is a log left by an earlier run, whose
        // error says nothing about this file.
        int logAge; // seconds after the document
        bool failed;
    } cases[] = {
        { "an error", "paper.dvi", error, 0, true },
        { "an error, newer", "paper.dvi", error, 5, true },
        { "no error", "paper.dvi", good, 0, false },
        { "empty", "paper.dvi", "", 0, false },
        { "older than the file", "paper.dvi", error, -5, false },
        { "missing", "paper.dvi", QByteArray(), 0, false },
        { "a name of blanks, dots and accents", "Mein Über.paper.pdf", error, 0, true },
        { "an error at the end of a log larger than is read", "paper.dvi",
            QByteArray(TexLog::maxBytes, 'x') + "\n" + error, 0, true },
        { "an error only before what is read", "paper.dvi", error + QByteArray(TexLog::maxBytes, '\n'), 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.document, "document");
        QString log = TexLog::pathOf(path(c.document));
        // The cases share one directory, and the case "missing" needs the log of the case before
        // it gone.
        QFile::remove(log);
        // Tells no log from an empty one: QByteArray() is null, while "" is empty but not null and
        // does create a file.
        if (!c.log.isNull()) {
            QFile file(log);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.log);
            // Closed before its time is set, as bytes still buffered would be written later and
            // change the time again.
            file.close();
            changedAt(log, c.logAge);
            // The document was written only a moment ago, with a fraction of a second in its time,
            // so it too is set to a whole second.
            changedAt(path(c.document), 0);
        }
        EXPECT_EQ(TexLog::runFailed(path(c.document)), c.failed);
    }
}

// pdfTeX removes the PDF file of a run that ended in a fatal error.
TEST_F(TexLogFiles, AFileThatIsGoneAfterAnError)
{
    // No paper.pdf is written here, so there is no time to compare and the log alone decides.
    write("paper.log", "!pdfTeX error: pdflatex (file nofile.png): cannot find image file\n");
    EXPECT_TRUE(TexLog::runFailed(path("paper.pdf")));
}

// A FIFO, which would block a reader while nothing writes to it, and a
// directory are no logs.
TEST_F(TexLogFiles, OnlyARegularFileIsALog)
{
    write("paper.dvi", "document");
    // Opening a FIFO to read waits for a writer, and none ever comes here: code that simply opened
    // the log would hang the test, not fail it.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("paper.log")).constData(), 0600), 0);
    EXPECT_FALSE(TexLog::runFailed(path("paper.dvi")));
    write("other.dvi", "document");
    // A directory can have the log's name too, so being there is not enough to be read as a log.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("other.log")));
    EXPECT_FALSE(TexLog::runFailed(path("other.dvi")));
}

} // namespace
