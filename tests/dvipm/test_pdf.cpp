// SPDX-License-Identifier: GPL-2.0-or-later
// PDF files in dvipm: whole files, files still being written, damaged files
// and other files told apart before poppler reads them; and the pages drawn
// on the drawing thread, the most wanted first, a page no longer wanted
// given up, and the last good version kept when a new one is not good.
#include "pdfbuilder.h"
#include "pdffile.h"
#include "pdfsource.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using State = PdfFile::State;

QByteArray threePages()
{
    PdfBuilder pdf;
    pdf.pages = { { { 595, 842 }, PdfBuilder::square(100, 100, 50) },
        { { 842, 595 }, PdfBuilder::square(100, 100, 50) + PdfBuilder::square(300, 300, 50) },
        { { 300, 400 }, PdfBuilder::square(10, 10, 20) } };
    return pdf.build();
}

// The offset after "startxref".
qsizetype pointerAt(const QByteArray& pdf)
{
    return pdf.lastIndexOf("startxref") + 10;
}

QByteArray withPointer(QByteArray pdf, const QByteArray& pointer)
{
    qsizetype at = pointerAt(pdf);
    return pdf.replace(at, pdf.indexOf('\n', at) - at, pointer);
}

TEST(PdfFile, TellsWholeFilesFromOthers)
{
    const QByteArray whole = threePages();
    const qsizetype xref = whole.lastIndexOf("xref\n");
    QByteArray xrefStream = whole.left(xref) + "9 0 obj\n<< /Type /XRef >>\nstream\nendstream\nendobj\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    struct Case {
        const char* what;
        QByteArray bytes;
        State state;
    } cases[] = {
        { "whole", whole, State::good },
        { "without the last line feed", whole.chopped(1), State::good },
        { "with bytes after its end", whole + QByteArray(300, '\0') + "junk", State::good },
        { "ending in a cross-reference stream", xrefStream, State::good },
        { "empty", {}, State::empty },
        { "the header being written", "%PD", State::incomplete },
        { "cut after the header", whole.left(9), State::incomplete },
        { "cut in the middle", whole.left(whole.size() / 2), State::incomplete },
        { "cut before startxref", whole.left(whole.lastIndexOf("startxref")), State::incomplete },
        { "cut in %%EOF", whole.left(whole.size() - 3), State::incomplete },
        { "text", "Dear reader,\nthis is not a PDF file.\n", State::notPdf },
        { "a DVI file", QByteArray("\xf7\x02\x01\x83\x92\xc0\x1c\x3b", 8) + QByteArray(100, '\0'), State::notPdf },
        { "a pointer past the end", withPointer(whole, QByteArray::number(whole.size() + 10)), State::damaged },
        { "a pointer into an object", withPointer(whole, QByteArray::number(whole.indexOf("/Type"))), State::damaged },
        { "a pointer too long to be a number", withPointer(whole, QByteArray(40, '9')), State::damaged },
        { "no pointer", withPointer(whole, ""), State::damaged },
        { "an end without startxref", whole.left(whole.lastIndexOf("startxref")) + "%%EOF\n", State::damaged },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PdfFile::check(c.bytes), c.state);
    }
}

// A PdfSource on the thread of a QCoreApplication, with the drawn pages it
// gives recorded.
class PdfPages : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_dvipm_pdf";
        static char* argv[] = { name, nullptr };
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    static void TearDownTestSuite() { app_.reset(); }

    void SetUp() override
    {
        QObject::connect(&source_, &PdfSource::drawn, [this](int page, const QImage& image, bool complete) {
            EXPECT_TRUE(complete);
            drawn_ << page;
            images_ << image;
        });
        QObject::connect(
            &source_, &PdfSource::failed, [this](int page, const QString& message) { failed_ << page << message; });
    }

    bool drawnAll(int count)
    {
        return support::waitUntil(
            [&] { return drawn_.size() >= count; }, std::chrono::seconds(20), support::runQtEvents);
    }
    // Whether the image is black at x, y (points at 72 dpi, from the top).
    static bool black(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 64; }

    static std::unique_ptr<QCoreApplication> app_;
    PdfSource source_;
    QList<int> drawn_;
    QList<QImage> images_;
    QVariantList failed_;
};

std::unique_ptr<QCoreApplication> PdfPages::app_;

TEST_F(PdfPages, ReadsThePagesAndTheirSizes)
{
    ASSERT_EQ(source_.load(threePages(), QStringLiteral("/tmp/paper.pdf")), QString());
    EXPECT_EQ(source_.pageCount(), 3);
    struct Case {
        int page;
        QSizeF size; // TeX points
    } cases[] = {
        { 1, QSizeF(595, 842) * 72.27 / 72 },
        { 2, QSizeF(842, 595) * 72.27 / 72 },
        { 3, QSizeF(300, 400) * 72.27 / 72 },
        { 0, {} },
        { 4, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_NEAR(source_.pageSize(c.page).width(), c.size.width(), 0.01);
        EXPECT_NEAR(source_.pageSize(c.page).height(), c.size.height(), 0.01);
    }
}

TEST_F(PdfPages, DrawsTheWantedPagesInTheirOrder)
{
    ASSERT_EQ(source_.load(threePages(), QStringLiteral("paper.pdf")), QString());
    source_.want({ 2, 3, 1, 7, 0 }, 72);
    ASSERT_TRUE(drawnAll(3));
    EXPECT_EQ(drawn_, (QList<int> { 2, 3, 1 }));
    EXPECT_EQ(images_[0].size(), QSize(842, 595));
    EXPECT_EQ(images_[2].size(), QSize(595, 842));
    EXPECT_TRUE(black(images_[0], 325, 595 - 325));
    EXPECT_FALSE(black(images_[2], 325, 842 - 325));
    EXPECT_TRUE(black(images_[2], 125, 842 - 125));

    // Twice the resolution, twice the size.
    source_.want({ 3 }, 144);
    ASSERT_TRUE(drawnAll(4));
    EXPECT_EQ(images_[3].size(), QSize(600, 800));
    EXPECT_TRUE(failed_.isEmpty());
}

TEST_F(PdfPages, KeepsTheLastGoodVersion)
{
    ASSERT_EQ(source_.load(threePages(), QStringLiteral("paper.pdf")), QString());
    // The next version: one page with a square where the first has none.
    PdfBuilder next;
    next.pages = { { { 595, 842 }, PdfBuilder::square(300, 300, 50) } };
    const QByteArray other = next.build();
    // Locked with a password that is not the empty one.
    PdfBuilder locked = next;
    locked.encryption
        = "<< /Filter /Standard /V 1 /R 2 /P -4 /O <" + QByteArray(64, 'a') + "> /U <" + QByteArray(64, 'b') + "> >>";
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* problem;
    } cases[] = {
        { "empty", {}, "paper.pdf is incomplete: TeX may still be writing it." },
        { "cut after 100 bytes", other.left(100), "paper.pdf is incomplete: TeX may still be writing it." },
        { "cut in the middle", other.left(other.size() / 2), "paper.pdf is incomplete: TeX may still be writing it." },
        { "cut before its end", other.chopped(8), "paper.pdf is incomplete: TeX may still be writing it." },
        { "not a PDF file", "This is pdfTeX, Version 3.141592653\n", "paper.pdf is not a PDF file." },
        { "damaged", withPointer(other, "12"), "paper.pdf is damaged." },
        { "without pages", PdfBuilder().build(), "paper.pdf has no pages." },
        { "locked", locked.build(), "paper.pdf is locked with a password." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(source_.load(c.bytes, QStringLiteral("paper.pdf")), QString::fromUtf8(c.problem));
        EXPECT_EQ(source_.pageCount(), 3);
        qsizetype before = drawn_.size();
        source_.want({ 1 }, 72);
        ASSERT_TRUE(drawnAll(before + 1));
        EXPECT_TRUE(black(images_.last(), 125, 842 - 125));
        EXPECT_FALSE(black(images_.last(), 325, 842 - 325));
    }
    EXPECT_EQ(source_.load(other, QStringLiteral("paper.pdf")), QString());
    EXPECT_EQ(source_.pageCount(), 1);
    source_.want({ 1 }, 72);
    ASSERT_TRUE(drawnAll(int(drawn_.size()) + 1));
    EXPECT_TRUE(black(images_.last(), 325, 842 - 325));
    EXPECT_FALSE(black(images_.last(), 125, 842 - 125));
}

// A page that takes long to draw: many small squares.
QByteArray slowPage()
{
    QByteArray drawing;
    for (int i = 0; i < 400000; ++i)
        drawing += PdfBuilder::square(i % 590, (i / 590) % 840, 2);
    return drawing;
}

TEST_F(PdfPages, GivesUpAPageNoLongerWanted)
{
    PdfBuilder pdf;
    pdf.pages = { { { 595, 842 }, slowPage() }, { { 595, 842 }, PdfBuilder::square(100, 100, 50) } };
    ASSERT_EQ(source_.load(pdf.build(), QStringLiteral("slow.pdf")), QString());
    // Page 2 is drawn after page 1 on the one drawing thread: if page 1 were
    // drawn to its end, it would come first.
    source_.want({ 1, 2 }, 150);
    source_.want({ 2 }, 150);
    ASSERT_TRUE(drawnAll(1));
    EXPECT_EQ(drawn_, QList<int> { 2 });

    // The same for a new version taken while page 1 is being drawn.
    source_.want({ 1 }, 150);
    PdfBuilder next;
    next.pages = { { { 595, 842 }, PdfBuilder::square(300, 300, 50) } };
    ASSERT_EQ(source_.load(next.build(), QStringLiteral("slow.pdf")), QString());
    source_.want({ 1 }, 72);
    ASSERT_TRUE(drawnAll(2));
    EXPECT_EQ(drawn_, (QList<int> { 2, 1 }));
    EXPECT_EQ(images_.last().size(), QSize(595, 842));
    EXPECT_TRUE(black(images_.last(), 325, 842 - 325));

    // Ended while it draws a slow page: the drawing is given up.
    PdfSource ending;
    ASSERT_EQ(ending.load(pdf.build(), QStringLiteral("slow.pdf")), QString());
    ending.want({ 1 }, 300);
}

TEST_F(PdfPages, BoundsTheImageOfAHugePage)
{
    PdfBuilder pdf;
    // 200 inches square, drawn at 600 dpi, would be 14 GB.
    pdf.pages = { { { 14400, 14400 }, PdfBuilder::square(0, 0, 7200) } };
    ASSERT_EQ(source_.load(pdf.build(), QStringLiteral("poster.pdf")), QString());
    source_.want({ 1 }, 600);
    ASSERT_TRUE(drawnAll(1));
    const QImage& image = images_[0];
    EXPECT_GT(image.width(), 1000);
    EXPECT_LE(qint64(image.width()) * image.height(), 64LL * 1024 * 1024);
    EXPECT_EQ(image.width(), image.height());
    EXPECT_TRUE(black(image, image.width() / 4, image.height() * 3 / 4));
    EXPECT_FALSE(black(image, image.width() * 3 / 4, image.height() / 4));
}

} // namespace
