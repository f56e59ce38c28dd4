// SPDX-License-Identifier: GPL-2.0-or-later
// dvipm's window (Qt's offscreen platform) showing PDF files typeset by
// pdfLaTeX: a version cut short or no PDF file at all leaves the last good
// pages shown and says what is wrong; a drop switches between a DVI file and
// a PDF file and back, on the same page, each of the kind its bytes say.
#include "offscreenviewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

class PdfPapers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static char name[] = "test_dvipm_pdfviewer";
        app_ = offscreenApplication(name);
        if (std::system("kpsewhich -engine=pdftex pdflatex.fmt >/dev/null 2>&1 && command -v dvipng >/dev/null") != 0)
            return;
        dir_ = std::make_unique<QTemporaryDir>();
        for (const char* name : { "four", "again" }) {
            QString tex;
            for (int page = 1; page <= 4; ++page)
                tex += QStringLiteral("\\section{Page %1}\n{\\Huge %2}\n\n%3\\newpage\n")
                           .arg(page)
                           .arg(QString::fromUtf8(name))
                           .arg(QStringLiteral("Text of the page that runs on for a while. ").repeated(40));
            QFile file(dir_->filePath(QString::fromUtf8(name) + ".tex"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(("\\documentclass{article}\\begin{document}\n" + tex + "\\end{document}\n").toUtf8());
            file.close();
            // The DVI file and the PDF file of the same paper.
            for (const char* tex : { "latex", "pdflatex" }) {
                std::string command = "cd '" + dir_->path().toStdString() + "' && " + tex + " -interaction=batchmode "
                    + name + ".tex >/dev/null";
                ASSERT_EQ(std::system(command.c_str()), 0) << command;
            }
        }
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
    }

    static QString file(const QString& name) { return dir_->filePath(name); }
    static QByteArray bytesOf(const QString& name)
    {
        QFile in(file(name));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // Written over in place, as TeX writes its output.
    static void write(const QString& name, const QByteArray& bytes)
    {
        QFile out(file(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }

    static QByteArray picture()
    {
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }

    static QString message(Viewer& viewer) { return viewer.findChild<QLabel*>(QStringLiteral("message"))->text(); }

    static std::unique_ptr<QApplication> app_;
    static std::unique_ptr<QTemporaryDir> dir_;
};

std::unique_ptr<QApplication> PdfPapers::app_;
std::unique_ptr<QTemporaryDir> PdfPapers::dir_;

TEST_F(PdfPapers, AVersionCutShortOrNoPdfKeepsTheLastGoodPages)
{
    const QByteArray good = bytesOf(QStringLiteral("four.pdf"));
    const QByteArray next = bytesOf(QStringLiteral("again.pdf"));
    ASSERT_GT(next.size(), 4096);
    write(QStringLiteral("shown.pdf"), good);
    Viewer viewer(file(QStringLiteral("shown.pdf")));
    viewer.resize(700, 600);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page(viewer).isNull(); }, 10000));
    qint64 before = page(viewer).cacheKey();
    QTest::keyClick(view(viewer), Qt::Key_N);
    ASSERT_TRUE(redrawn(viewer, before));
    const QImage shown = page(viewer);
    const QString title = QStringLiteral("shown.pdf (page 2 of 4) - dvipm");
    ASSERT_EQ(viewer.windowTitle(), title);

    const QString incomplete = QStringLiteral("shown.pdf is incomplete: TeX may still be writing it.");
    struct Case {
        const char* what;
        QByteArray bytes;
        QString problem;
    } cases[] = {
        { "empty", {}, incomplete },
        { "cut after its header", next.left(15), incomplete },
        { "cut after 4 KiB", next.left(4096), incomplete },
        { "cut in the middle", next.left(next.size() / 2), incomplete },
        { "cut in its last line", next.chopped(3), incomplete },
        { "cut before startxref", next.left(next.lastIndexOf("startxref")), incomplete },
        { "the TeX log", bytesOf(QStringLiteral("again.log")), QStringLiteral("shown.pdf is not a PDF file.") },
        { "a picture", picture(), QStringLiteral("shown.pdf is not a PDF file.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(QStringLiteral("shown.pdf"), c.bytes);
        QString said = c.problem + QStringLiteral(" Showing the last good version.");
        EXPECT_TRUE(QTest::qWaitFor([&] { return message(viewer) == said; }, 10000)) << message(viewer).toStdString();
        EXPECT_EQ(viewer.windowTitle(), title);
        EXPECT_EQ(page(viewer), shown);
        // The good version again, for the next case: nothing new to draw.
        write(QStringLiteral("shown.pdf"), good);
        EXPECT_TRUE(QTest::qWaitFor([&] { return message(viewer).isEmpty(); }, 10000)) << message(viewer).toStdString();
    }

    // The next version whole: drawn, on the same page.
    write(QStringLiteral("shown.pdf"), next);
    ASSERT_TRUE(redrawn(viewer, shown.cacheKey()));
    EXPECT_EQ(viewer.windowTitle(), title);
    EXPECT_NE(page(viewer), shown);
    EXPECT_EQ(message(viewer), QString());
}

TEST_F(PdfPapers, ADropSwitchesBetweenDviAndPdf)
{
    Viewer viewer(file(QStringLiteral("four.dvi")));
    viewer.resize(700, 600);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page(viewer).isNull(); }, 10000));
    for (Qt::Key key : { Qt::Key_N, Qt::Key_N }) {
        qint64 before = page(viewer).cacheKey();
        QTest::keyClick(view(viewer), key);
        ASSERT_TRUE(redrawn(viewer, before));
    }
    QScrollBar* bar = view(viewer)->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 300);
    bar->setValue(bar->maximum() / 3);
    const int scrolled = bar->value();

    write(QStringLiteral("cut.pdf"), bytesOf(QStringLiteral("again.pdf")).left(5000));
    // A file is of the kind its bytes say, whatever its name.
    write(QStringLiteral("named.dvi"), bytesOf(QStringLiteral("again.pdf")));
    struct Case {
        const char* dropped;
        const char* title; // the file shown after the drop
        const char* problem;
    } cases[] = {
        { "four.pdf", "four.pdf", "" },
        { "again.pdf", "again.pdf", "" }, // a PDF file dropped on one: a reload
        { "four.dvi", "four.dvi", "" },
        { "again.pdf", "again.pdf", "" },
        // Cut short: the DVI file before stays.
        { "four.dvi", "four.dvi", "" },
        { "cut.pdf", "four.dvi", "cut.pdf is incomplete: TeX may still be writing it. Showing the last good version." },
        { "again.dvi", "again.dvi", "" },
        { "named.dvi", "named.dvi", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped);
        qint64 before = page(viewer).cacheKey();
        drop(viewer, file(QString::fromUtf8(c.dropped)));
        QString title = QString::fromUtf8(c.title) + QStringLiteral(" (page 3 of 4) - dvipm");
        QString problem = QString::fromUtf8(c.problem);
        if (problem.isEmpty()) {
            EXPECT_TRUE(redrawn(viewer, before));
            EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.windowTitle() == title; }, 10000))
                << viewer.windowTitle().toStdString();
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return message(viewer) == problem; }, 10000))
                << message(viewer).toStdString();
            EXPECT_EQ(page(viewer).cacheKey(), before);
        }
        EXPECT_EQ(viewer.windowTitle(), title);
        EXPECT_NEAR(bar->value(), scrolled, 1);
    }
}

} // namespace
