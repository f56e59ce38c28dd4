// SPDX-License-Identifier: GPL-2.0-or-later
// dvipm's way between pages and sources, with a three-page LaTeX document
// of Debian's TeX Live whose second page comes from an \input file, as
// DVI and as PDF: a
// Ctrl+click on page 2 starts the editor on that file at a line of page 2;
// the real dvipm --forward turns this window to page 3 and opens none of
// its own; and a document without SyncTeX data says so once.
#include "offscreenviewer.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

// Typesets the documents once per suite with the installed TeX programs, then opens a viewer on
// them in each test and drives it with keys, clicks or a second process. A shell script stands in
// for editors and terminal: it writes its arguments to a file beside the name it was called by,
// and recorded() reads them back. The temporary directory is shared by the suite, and a null dir_
// means that TeX was not found, so that SetUp() skips the test. Waiting runs Qt's events, without
// which the window in this process could neither draw nor answer.
class SyncTexLinks : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static because QApplication refers to its argument strings for as long as it lives, and
        // app_ outlives this method.
        static char name[] = "test_dvipm_synctex";
        app_ = offscreenApplication(name);
        // A failure of one link of the chain makes the result nonzero; dir_ then stays null, which
        // is what SetUp() tests.
        if (std::system("kpsewhich -engine=pdftex latex.fmt >/dev/null 2>&1 && kpsewhich -engine=pdftex pdflatex.fmt "
                        ">/dev/null 2>&1 && command -v dvipng >/dev/null")
            != 0)
            return;
        dir_ = std::make_unique<QTemporaryDir>();
        // The sockets of the windows, in a runtime directory of the test's.
        ASSERT_TRUE(QDir(dir_->path()).mkdir(QStringLiteral("run")));
        // The XDG specification wants a runtime directory that only its owner can enter, so the
        // mode is set whatever the umask.
        QFile::setPermissions(
            dir_->filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Set before a window is opened, and inherited by the dvipm process that the forward test
        // starts, so that both look in the same directory.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_->filePath(QStringLiteral("run"))));
        write(QStringLiteral("paper.tex"),
            "\\documentclass{article}\n\\begin{document}\nThe first page.\n\\newpage\n\\input{chapter}\n\\newpage\n"
            "The third page.\n\nIts second paragraph.\n\\end{document}\n");
        QByteArray chapter;
        for (int line = 1; line <= 20; ++line)
            chapter += "Chapter line " + QByteArray::number(line) + " on the second page.\n\n";
        write(QStringLiteral("chapter.tex"), chapter);
        // The same document without SyncTeX data.
        write(QStringLiteral("plain.tex"), "\\documentclass{article}\n\\begin{document}\nNo data.\n\\end{document}\n");
        // The editor records its arguments, one a line.
        write(QStringLiteral("record"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
        // The interpreter has to read the script, so execute permission alone would not do.
        QFile::setPermissions(dir_->filePath(QStringLiteral("record")), QFile::ReadOwner | QFile::ExeOwner);
        // The same under the names of editors of the table.
        QFile::link(dir_->filePath(QStringLiteral("record")), dir_->filePath(QStringLiteral("code")));
        // A script started through a link sees the link's path as $0, so each name records into
        // its own file: code into code.args.
        QFile::link(dir_->filePath(QStringLiteral("record")), dir_->filePath(QStringLiteral("vim")));
        ASSERT_TRUE(QDir(dir_->path()).mkdir(QStringLiteral("an editor")));
        QFile::link(dir_->filePath(QStringLiteral("record")), dir_->filePath(QStringLiteral("an editor/code")));
        std::string dir = dir_->path().toStdString();
        // The separate job name keeps the log and SyncTeX data of the PDF run from overwriting
        // those of the DVI run of the same source.
        ASSERT_EQ(std::system(("cd '" + dir
                      + "' && latex -synctex=1 -interaction=batchmode paper.tex >/dev/null && "
                        "pdflatex -synctex=1 -interaction=batchmode -jobname=paperpdf paper.tex >/dev/null && "
                        "latex -interaction=batchmode plain.tex >/dev/null")
                                  .c_str()),
            0);
    }
    static void TearDownTestSuite()
    {
        dir_.reset();
        app_.reset();
    }
    void SetUp() override
    {
        if (!dir_)
            GTEST_SKIP() << "TeX Live or dvipng is not installed; scripts/install-deps installs them";
        // recorded() takes the first file with something in it as the answer, so arguments left by
        // an earlier test would pass for new ones.
        for (const char* name : { "record.args", "code.args", "an editor/code.args" })
            QFile::remove(dir_->filePath(QString::fromUtf8(name)));
    }

    // Returns nothing because ASSERT_TRUE needs a void function; a failure leaves this helper
    // only, not its caller. The file is closed on return, so TeX finds all of it.
    static void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir_->filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Resolves symbolic links in the directory but not in the name itself: path("vim") remains the
    // link and does not become the script behind it.
    static QString path(const char* name)
    {
        return QDir(dir_->path()).canonicalPath() + u'/' + QString::fromUtf8(name);
    }
    static bool shows(Viewer& viewer, int number, int pages)
    {
        return viewer.windowTitle().contains(QStringLiteral("(page %1 of %2)").arg(number).arg(pages))
            && viewer.findChild<PageView*>()->showsPage();
    }
    // Presses N once for each page after the first and waits for each page before the next key.
    // For page 2 that is one key; for page 1 it only waits.
    static void turnTo(Viewer& viewer, int number, int pages)
    {
        ASSERT_TRUE(
            support::waitUntil([&] { return shows(viewer, 1, pages); }, std::chrono::seconds(10), support::runQtEvents))
            << viewer.windowTitle().toStdString();
        for (int next = 2; next <= number; ++next) {
            QTest::keySequence(&viewer, QKeySequence(Qt::Key_N));
            ASSERT_TRUE(support::waitUntil(
                [&] { return shows(viewer, next, pages); }, std::chrono::seconds(10), support::runQtEvents));
        }
    }
    // A Ctrl+click at fractions of the page's width and height.
    static void controlClick(Viewer& viewer, QPointF at)
    {
        PageView* view = viewer.findChild<PageView*>();
        int shown = view->pageInView();
        QSize size = view->pageSize(shown);
        // A function and not a value, because the page's corner moves in the viewport when the
        // view scrolls. On a page of 500 by 700 dots, (0.4, 0.3) is 200 right of and 210 below
        // that corner.
        auto point = [&] {
            return view->viewportPoint(shown, {}) + QPointF(at.x() * size.width(), at.y() * size.height()).toPoint();
        };
        // Scrolled into view first: the scroll area's own coordinates.
        QPoint inView = point() + view->widget()->pos() * -1;
        // ensureVisible() takes coordinates of the scrolled widget, whose position is negative
        // once scrolled: with the widget at y = -150, a viewport y of 700 is 850 there.
        view->ensureVisible(inView.x(), inView.y());
        // Calls point() again, since the scroll above may have moved the page.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, point());
    }
    static QStringList recorded(const char* editor)
    {
        // The shell creates the file before printf fills it, so the wait is for a size above zero.
        // On a timeout the list is empty, and the caller has to check for that.
        QFile file(dir_->filePath(QString::fromUtf8(editor) + ".args"));
        if (!support::waitUntil(
                [&] { return file.exists() && file.size() > 0; }, std::chrono::seconds(10), support::runQtEvents)
            || !file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // Lines count from 1. A number out of range, such as the 0 of a failed toInt(), gives an empty
    // string, which then fails the caller's comparison.
    static QString lineOf(const QString& file, int line)
    {
        QFile source(file);
        source.open(QIODevice::ReadOnly);
        QList<QByteArray> lines = source.readAll().split('\n');
        return line >= 1 && line <= lines.size() ? QString::fromUtf8(lines[line - 1]) : QString();
    }

    static std::unique_ptr<QApplication> app_;
    static std::unique_ptr<QTemporaryDir> dir_;
};

// The same document as latex and pdflatex write it.
const char* const outputs[] = { "paper.dvi", "paperpdf.pdf" };

std::unique_ptr<QApplication> SyncTexLinks::app_;
std::unique_ptr<QTemporaryDir> SyncTexLinks::dir_;

TEST_F(SyncTexLinks, ControlClickOpensTheEditorAtTheLineOfTheInputFile)
{
    struct Case {
        const char* what;
        QString editor; // --editor
        QString environment; // $EDITOR
        const char* recorder;
        // Where the file and the line are in its arguments.
        int file;
        // -1 where the line is part of the file argument. "--at 13 FILE" has the line at 1 and the
        // file at 2, "-g FILE:13" has both at 1, and "-e vim +13 FILE" has them at 2 and 3.
        int line;
    } cases[] = {
        { "placeholders", path("record") + QStringLiteral(" --at %l \"%f\""), {}, "record", 2, 1 },
        { "an editor of the table", path("code"), {}, "code", 1, -1 },
        { "its path with a blank", path("an editor/code"), {}, "an editor/code", 1, -1 },
        // A text editor runs in the terminal, which records what it runs.
        { "$EDITOR, in a terminal", {}, QStringLiteral("vim"), "record", 3, 2 },
    };
    qputenv("OS2_TERMINAL", QFile::encodeName(path("record")));
    // The test's directory goes first, so that "vim" is found as the link there and not as an
    // installed editor. Done once, before the loops, or PATH would grow with each case.
    qputenv("PATH", QFile::encodeName(dir_->path()) + ':' + qgetenv("PATH"));
    // By custom VISUAL goes before EDITOR, so a value from the caller's environment could decide
    // the case.
    qunsetenv("VISUAL");
    for (const char* output : outputs)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(output) + ", " + c.what);
            // Set for each case, also to nothing, so that the "vim" of the last case does not last
            // into the next output's cases.
            qputenv("EDITOR", c.environment.toUtf8());
            // Several cases share the recorder "record", so its file must go before each click.
            QFile::remove(dir_->filePath(QString::fromUtf8(c.recorder) + ".args"));
            Viewer viewer(dir_->filePath(QString::fromUtf8(output)));
            viewer.syncTexLink().setEditor(c.editor);
            viewer.show();
            turnTo(viewer, 2, 3);
            controlClick(viewer, QPointF(0.4, 0.3));
            QStringList arguments = recorded(c.recorder);
            // Ends the test on the empty list of a timeout, before the list is indexed.
            ASSERT_GE(arguments.size(), 2) << arguments.join(u' ').toStdString();
            QString file = arguments[c.file];
            int line = 0;
            if (!c.environment.isEmpty()) {
                EXPECT_EQ(arguments.mid(0, 2), (QStringList { QStringLiteral("-e"), path("vim") }));
                EXPECT_TRUE(arguments[c.line].startsWith(u'+'));
                line = arguments[c.line].mid(1).toInt();
            } else if (c.line >= 0) {
                EXPECT_EQ(arguments[0], QStringLiteral("--at"));
                line = arguments[c.line].toInt();
            } else {
                // code: -g FILE:LINE
                EXPECT_EQ(arguments[0], QStringLiteral("-g"));
                // The last field is the line, and all before the last colon is the file, so a
                // colon in the path does no harm: "/d/chapter.tex:13" gives 13 and
                // "/d/chapter.tex".
                line = file.section(u':', -1).toInt();
                file = file.section(u':', 0, -2);
            }
            EXPECT_EQ(file, path("chapter.tex"));
            // Does not ask for a certain paragraph, as fonts and zoom decide which one is under
            // the pointer; a blank line or a line of paper.tex fails.
            EXPECT_TRUE(lineOf(file, line).contains(QStringLiteral("on the second page")))
                << line << ": " << lineOf(file, line).toStdString();
        }
}

TEST_F(SyncTexLinks, ForwardShowsTheLinesPageInTheWindowThatShowsTheFile)
{
    for (const char* output : outputs) {
        SCOPED_TRACE(output);
        Viewer viewer(dir_->filePath(QString::fromUtf8(output)));
        viewer.show();
        ASSERT_TRUE(
            support::waitUntil([&] { return shows(viewer, 1, 3); }, std::chrono::seconds(10), support::runQtEvents));
        // The order matters, as each case starts on the page the last one left: 1, then 3, then 2.
        // The two requests that fail must leave page 2 in view.
        struct Case {
            QString request;
            int exitCode;
            int page; // the page shown afterwards
        } cases[] = {
            { QStringLiteral("9:paper.tex"), 0, 3 },
            { QStringLiteral("5:") + path("chapter.tex"), 0, 2 },
            { QStringLiteral("80:paper.tex"), 1, 2 },
            { QStringLiteral("3:other.tex"), 1, 2 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.request.toStdString());
            QProcess dvipm;
            dvipm.setWorkingDirectory(dir_->path());
            // Started in the documents' directory, from which the relative names in the request
            // and the output's name are resolved.
            dvipm.start(
                QStringLiteral(DVIPM_BINARY), { QStringLiteral("--forward=") + c.request, QString::fromUtf8(output) });
            // It ends by itself: it opened no window of its own.
            ASSERT_TRUE(support::waitUntil(
                [&] { return dvipm.state() == QProcess::NotRunning; }, std::chrono::seconds(15), support::runQtEvents));
            QByteArray errors = dvipm.readAllStandardError();
            EXPECT_EQ(dvipm.exitCode(), c.exitCode) << errors.toStdString();
            // The message must come with a failure, and must be absent on success.
            EXPECT_EQ(errors.contains("is not in the document"), c.exitCode != 0) << errors.toStdString();
            EXPECT_TRUE(support::waitUntil(
                [&] { return shows(viewer, c.page, 3); }, std::chrono::seconds(10), support::runQtEvents))
                << viewer.windowTitle().toStdString();
        }
    }
}

TEST_F(SyncTexLinks, ADocumentWithoutSyncTexDataSaysSoOnce)
{
    Viewer viewer(dir_->filePath(QStringLiteral("plain.dvi")));
    // An editor is set, so that one started by mistake would leave record.args behind.
    viewer.syncTexLink().setEditor(path("record") + QStringLiteral(" %f"));
    viewer.show();
    ASSERT_TRUE(
        support::waitUntil([&] { return shows(viewer, 1, 1); }, std::chrono::seconds(10), support::runQtEvents));
    QStatusBar* status = viewer.statusBar();
    controlClick(viewer, QPointF(0.3, 0.15));
    EXPECT_TRUE(status->currentMessage().contains(QStringLiteral("no SyncTeX data")))
        << status->currentMessage().toStdString();
    // Cleared so that the second click has to say it anew to be seen; an empty status bar then
    // shows that it was said once.
    status->clearMessage();
    controlClick(viewer, QPointF(0.3, 0.15));
    EXPECT_TRUE(status->currentMessage().isEmpty()) << status->currentMessage().toStdString();
    EXPECT_FALSE(QFile::exists(dir_->filePath(QStringLiteral("record.args"))));
}

} // namespace
