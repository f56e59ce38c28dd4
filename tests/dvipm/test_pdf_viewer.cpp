// SPDX-License-Identifier: GPL-2.0-or-later
// dvipm's window (Qt's offscreen platform) showing PDF files typeset by
// pdfLaTeX: a version cut short or no PDF file at all leaves the last good
// pages shown and says what is wrong; a drop switches between a DVI file and
// a PDF file and back, on the same page, each of the kind its bytes say.
// For both kinds: the continuous view, whose page in view follows scrolling
// and whose place a new version keeps, and dark pages; and a PDF file with
// pages of three sizes.
#include "offscreenviewer.h"
#include "support/wait.h"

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
        // dvipm's settings, written when dark pages are switched.
        config_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_->path()));
        app_ = offscreenApplication(name);
        if (std::system("kpsewhich -engine=pdftex pdflatex.fmt >/dev/null 2>&1 && command -v dvipng >/dev/null") != 0)
            return;
        dir_ = std::make_unique<QTemporaryDir>();
        // Pages of three sizes: A4, A4 across, and a small one.
        QFile sizes(dir_->filePath(QStringLiteral("sizes.tex")));
        ASSERT_TRUE(sizes.open(QIODevice::WriteOnly));
        sizes.write("\\documentclass{article}\\begin{document}\nFirst.\\newpage\n"
                    "\\pdfpagewidth=842pt \\pdfpageheight=595pt Across.\\newpage\n"
                    "\\pdfpagewidth=300pt \\pdfpageheight=400pt Small.\n\\end{document}\n");
        sizes.close();
        ASSERT_EQ(std::system((
                      "cd '" + dir_->path().toStdString() + "' && pdflatex -interaction=batchmode sizes.tex >/dev/null")
                                  .c_str()),
            0);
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
        config_.reset();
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
    static std::unique_ptr<QTemporaryDir> config_;
};

std::unique_ptr<QApplication> PdfPapers::app_;
std::unique_ptr<QTemporaryDir> PdfPapers::dir_;
std::unique_ptr<QTemporaryDir> PdfPapers::config_;

// The same tests with the DVI file and the PDF file of a paper.
class BothKinds : public PdfPapers, public ::testing::WithParamInterface<const char*> {
protected:
    QString named(const char* name) const { return QString::fromUtf8(name) + QString::fromUtf8(GetParam()); }
    QString shownFile() const { return file(named("shown")); }
    void SetUp() override
    {
        PdfPapers::SetUp();
        if (!IsSkipped())
            write(named("shown"), bytesOf(named("four")));
    }
    // Each page in view drawn, and no other page drawn at the resolution
    // shown meanwhile: what is shown settled.
    static bool drawnInView(Viewer& viewer)
    {
        auto [first, last] = view(viewer)->pagesInView();
        for (int page = first; page <= last; ++page)
            if (view(viewer)->image(page).isNull())
                return false;
        return first > 0;
    }
    // What the viewport shows, as painted.
    static QImage painted(Viewer& viewer) { return view(viewer)->viewport()->grab().toImage(); }
};

TEST_F(PdfPapers, AVersionCutShortOrNoPdfKeepsTheLastGoodPages)
{
    const QByteArray good = bytesOf(QStringLiteral("four.pdf"));
    const QByteArray next = bytesOf(QStringLiteral("again.pdf"));
    ASSERT_GT(next.size(), 4096);
    write(QStringLiteral("shown.pdf"), good);
    Viewer viewer(file(QStringLiteral("shown.pdf")));
    viewer.resize(700, 600);
    viewer.show();
    ASSERT_TRUE(
        support::waitUntil([&] { return !page(viewer).isNull(); }, std::chrono::seconds(10), support::runQtEvents));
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
        EXPECT_TRUE(
            support::waitUntil([&] { return message(viewer) == said; }, std::chrono::seconds(10), support::runQtEvents))
            << message(viewer).toStdString();
        EXPECT_EQ(viewer.windowTitle(), title);
        EXPECT_EQ(page(viewer), shown);
        // The good version again, for the next case: nothing new to draw.
        write(QStringLiteral("shown.pdf"), good);
        EXPECT_TRUE(support::waitUntil(
            [&] { return message(viewer).isEmpty(); }, std::chrono::seconds(10), support::runQtEvents))
            << message(viewer).toStdString();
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
    ASSERT_TRUE(
        support::waitUntil([&] { return !page(viewer).isNull(); }, std::chrono::seconds(10), support::runQtEvents));
    for (Qt::Key key : { Qt::Key_N, Qt::Key_N }) {
        qint64 before = page(viewer).cacheKey();
        QTest::keyClick(view(viewer), key);
        ASSERT_TRUE(redrawn(viewer, before));
    }
    QScrollBar* bar = view(viewer)->verticalScrollBar();
    // A third of the page down.
    ASSERT_GT(bar->maximum(), 300);
    bar->setValue(bar->value() + view(viewer)->pageSize(3).height() / 3);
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
            EXPECT_TRUE(support::waitUntil(
                [&] { return viewer.windowTitle() == title; }, std::chrono::seconds(10), support::runQtEvents))
                << viewer.windowTitle().toStdString();
        } else {
            EXPECT_TRUE(support::waitUntil(
                [&] { return message(viewer) == problem; }, std::chrono::seconds(10), support::runQtEvents))
                << message(viewer).toStdString();
            EXPECT_EQ(page(viewer).cacheKey(), before);
        }
        EXPECT_EQ(viewer.windowTitle(), title);
        EXPECT_NEAR(bar->value(), scrolled, 1);
    }
}

TEST_P(BothKinds, ThePageInViewFollowsScrollingAndANewVersionKeepsThePlace)
{
    Viewer viewer(shownFile());
    viewer.resize(700, 600);
    viewer.show();
    ASSERT_TRUE(
        support::waitUntil([&] { return drawnInView(viewer); }, std::chrono::seconds(10), support::runQtEvents));
    QScrollBar* bar = view(viewer)->verticalScrollBar();
    const int pageHeight = view(viewer)->pageSize(1).height() + PageView::margin;
    // The pages are one scroll: the wheel goes on past a page's end.
    const QString title = named("shown") + QStringLiteral(" (page %1 of 4) - dvipm");
    struct Case {
        double scrolled; // in pages from the top
        int page; // in view
    } cases[] = {
        { 0.3, 1 },
        { 0.95, 2 },
        { 2.4, 3 },
        { 1.6, 2 },
        { 3.2, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scrolled);
        bar->setValue(qRound(c.scrolled * pageHeight));
        EXPECT_EQ(viewer.windowTitle(), title.arg(c.page));
        EXPECT_TRUE(
            support::waitUntil([&] { return drawnInView(viewer); }, std::chrono::seconds(10), support::runQtEvents));
        // Only the pages in view and those beside them are kept.
        auto [first, last] = view(viewer)->pagesInView();
        EXPECT_LE(view(viewer)->imageCount(), last - first + 3);
    }
    // Page 1's foot at the foot of the view: the wheel scrolls on.
    const int foot = pageHeight - view(viewer)->viewport()->height();
    bar->setValue(foot);
    QWheelEvent wheel(QPointF(50, 50), view(viewer)->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view(viewer)->viewport(), &wheel);
    EXPECT_GT(bar->value(), foot) << "the wheel scrolls the pages as one";

    // Halfway down page 3, a little to the right, at a larger zoom.
    QTest::keyClick(view(viewer), Qt::Key_Plus);
    bar->setValue(view(viewer)->viewportPoint(3, { 0, 400 }).y() - view(viewer)->viewportPoint(1, {}).y());
    view(viewer)->horizontalScrollBar()->setValue(40);
    ASSERT_TRUE(
        support::waitUntil([&] { return drawnInView(viewer); }, std::chrono::seconds(10), support::runQtEvents));
    const Viewer::Place place = viewer.place();
    ASSERT_EQ(place.page, 3);
    const int scrolled = bar->value();
    const QImage before = page(viewer);

    // The next version written over it, as TeX does; then the same again.
    for (const char* version : { "again", "four" }) {
        SCOPED_TRACE(version);
        qint64 shown = page(viewer).cacheKey();
        write(named("shown"), bytesOf(named(version)));
        ASSERT_TRUE(redrawn(viewer, shown));
        EXPECT_EQ(viewer.windowTitle(), title.arg(3));
        EXPECT_EQ(viewer.place().page, 3);
        EXPECT_NEAR(viewer.place().at.x(), place.at.x(), 1);
        EXPECT_NEAR(viewer.place().at.y(), place.at.y(), 1);
        EXPECT_NEAR(bar->value(), scrolled, 1);
    }
    EXPECT_EQ(page(viewer), before) << "not the same version again";

    // A zoom keeps the place too, within a dot of the new size.
    QTest::keyClick(view(viewer), Qt::Key_Minus);
    EXPECT_EQ(viewer.place().page, 3);
    EXPECT_NEAR(viewer.place().at.y(), place.at.y(), 2);
    EXPECT_EQ(viewer.windowTitle(), title.arg(3));
}

TEST_P(BothKinds, DarkPagesAreInvertedAndStaySo)
{
    auto viewer = std::make_unique<Viewer>(shownFile());
    viewer->resize(700, 600);
    viewer->show();
    ASSERT_TRUE(
        support::waitUntil([&] { return drawnInView(*viewer); }, std::chrono::seconds(10), support::runQtEvents));
    // Drawn complete: nothing changes under the comparison.
    QTest::qWait(0);
    ASSERT_FALSE(view(*viewer)->dark());
    const QImage light = painted(*viewer);
    const QRect sheet(view(*viewer)->viewportPoint(1, {}), view(*viewer)->pageSize(1));
    const QRect onPage = sheet.intersected(light.rect());
    ASSERT_GT(onPage.height(), 200);

    QTest::keyClick(view(*viewer), Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(view(*viewer)->dark());
    const QImage dark = painted(*viewer);
    ASSERT_EQ(dark.size(), light.size());
    int inverted = 0, ink = 0;
    for (int y = onPage.top(); y <= onPage.bottom(); ++y)
        for (int x = onPage.left(); x <= onPage.right(); ++x) {
            QRgb was = light.pixel(x, y) & 0xffffff;
            inverted += (dark.pixel(x, y) & 0xffffff) == (~was & 0xffffff);
            ink += qGray(was) < 128;
        }
    EXPECT_EQ(inverted, onPage.width() * onPage.height()) << "every pixel of the page inverted";
    EXPECT_GT(ink, 500) << "a page with text on it";
    // The desk stays as it is.
    EXPECT_EQ(dark.pixel(2, 2), light.pixel(2, 2));

    // A new version is drawn dark too, and so is the window of the next
    // start; Ctrl+I turns it back.
    qint64 before = page(*viewer).cacheKey();
    write(named("shown"), bytesOf(named("again")));
    ASSERT_TRUE(redrawn(*viewer, before));
    const QImage again = painted(*viewer);
    int darkPixels = 0;
    for (int y = onPage.top(); y <= onPage.bottom(); ++y)
        for (int x = onPage.left(); x <= onPage.right(); ++x)
            darkPixels += qGray(again.pixel(x, y)) < 128;
    EXPECT_GT(darkPixels, onPage.width() * onPage.height() * 9 / 10);
    viewer.reset();
    viewer = std::make_unique<Viewer>(shownFile());
    viewer->show();
    ASSERT_TRUE(
        support::waitUntil([&] { return drawnInView(*viewer); }, std::chrono::seconds(10), support::runQtEvents));
    EXPECT_TRUE(view(*viewer)->dark());
    QTest::keyClick(view(*viewer), Qt::Key_I, Qt::ControlModifier);
    EXPECT_FALSE(view(*viewer)->dark());
    viewer.reset();
    EXPECT_FALSE(Viewer(shownFile()).findChild<PageView*>()->dark());
}

// Each page of a PDF file at its own size, the narrower ones in the middle.
TEST_F(PdfPapers, PagesOfDifferentSizesStandOneUnderTheOther)
{
    Viewer viewer(file(QStringLiteral("sizes.pdf")));
    viewer.resize(900, 700);
    viewer.show();
    ASSERT_TRUE(
        support::waitUntil([&] { return !page(viewer).isNull(); }, std::chrono::seconds(10), support::runQtEvents));
    PageView* pages = view(viewer);
    const QSize a4 = pages->pageSize(1), across = pages->pageSize(2), small = pages->pageSize(3);
    EXPECT_LT(a4.width(), a4.height());
    EXPECT_NEAR(double(across.width()) / across.height(), 842.0 / 595, 0.01);
    EXPECT_NEAR(double(small.width()) / small.height(), 300.0 / 400, 0.01);
    EXPECT_NEAR(double(small.width()) / across.width(), 300.0 / 842, 0.01);
    for (int number : { 1, 3 })
        EXPECT_NEAR(pages->viewportPoint(number, {}).x() + pages->pageSize(number).width() / 2,
            pages->viewportPoint(2, {}).x() + across.width() / 2, 1)
            << number;
    QTest::keyClick(pages, Qt::Key_N);
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("sizes.pdf (page 2 of 3) - dvipm"));
    ASSERT_TRUE(
        support::waitUntil([&] { return !pages->image(2).isNull(); }, std::chrono::seconds(10), support::runQtEvents));
    QSizeF drawn = QSizeF(pages->image(2).size()) / pages->devicePixelRatioF();
    EXPECT_NEAR(drawn.width(), across.width(), 2);
    EXPECT_NEAR(drawn.height(), across.height(), 2);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BothKinds, ::testing::Values(".dvi", ".pdf"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param + 1); });

} // namespace
