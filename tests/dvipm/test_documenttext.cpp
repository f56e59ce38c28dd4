// SPDX-License-Identifier: GPL-2.0-or-later
// The text of real hyperref documents as the window has it, for DVI (both
// of hyperref's DVI drivers) and PDF alike, read on the reading thread: the
// words with their accents, links whose boxes lie over their words in TeX
// points, internal links that lead to the page they name, and external ones
// that name the web address and the files beside the document.
#include "dvisource.h"
#include "hyperrefdocuments.h"
#include "pagetext.h"
#include "pdfsource.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

using hyperrefdocuments::Case;
using hyperrefdocuments::cases;

class Documents : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_dvipm_documenttext";
        static char* argv[] = { name, nullptr };
        app_ = std::make_unique<QCoreApplication>(argc, argv);
        if (std::system("kpsewhich -engine=pdftex pdflatex.fmt >/dev/null 2>&1") != 0)
            return;
        dir_ = std::make_unique<QTemporaryDir>();
        ASSERT_EQ(hyperrefdocuments::make(dir_->path()), "");
    }
    static void TearDownTestSuite()
    {
        dir_.reset();
        app_.reset();
    }

    void SetUp() override
    {
        if (!dir_)
            GTEST_SKIP() << "TeX Live is not installed; scripts/install-deps installs it";
        const Case& c = GetParam();
        QString path = dir_->filePath(QString::fromUtf8(c.name) + "." + c.output);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        if (QByteArray(c.output) == "pdf")
            source_ = std::make_unique<PdfSource>();
        else
            source_ = std::make_unique<DviSource>();
        ASSERT_EQ(source_->load(file.readAll(), path), QString());
        ASSERT_EQ(source_->pageCount(), 3);
        text_.read(source_->textReader(), 3, 2);
        ASSERT_TRUE(support::waitUntil([&] { return text_.page(1) && text_.page(2) && text_.page(3); },
            std::chrono::seconds(20), support::runQtEvents));
    }

    // The text of the characters whose middle lies in the box.
    static QString textUnder(const PageText& page, const QRectF& box)
    {
        QString text;
        for (qsizetype i = 0; i < page.text.size(); ++i)
            if (!page.boxes[i].isEmpty() && box.contains(page.boxes[i].rect().center()))
                text += page.text[i];
        return text;
    }
    const PageText::Link* linkTo(int page, const QUrl& url)
    {
        for (const PageText::Link& link : text_.page(page)->links)
            if (link.url == url)
                return &link;
        return nullptr;
    }

    static inline std::unique_ptr<QCoreApplication> app_;
    static inline std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PageSource> source_;
    DocumentText text_;
};

TEST_P(Documents, WordsWithTheirAccentsInReadingOrder)
{
    const QString& first = text_.page(1)->text;
    EXPECT_TRUE(first.contains(QStringLiteral("Über office fluffy. See page 3 and the site"))) << first.toStdString();
    EXPECT_EQ(first.size(), text_.page(1)->boxes.size());
    EXPECT_TRUE(text_.page(3)->text.contains(QStringLiteral("The office again"))) << text_.page(3)->text.toStdString();
    // Where the words are, in TeX points: the section's title above the text,
    // both within the page's paper.
    QSizeF paper = source_->pageSize(1);
    QList<qsizetype> title = text_.page(1)->find(QStringLiteral("First"));
    QList<qsizetype> words = text_.page(1)->find(QStringLiteral("Über office"));
    ASSERT_EQ(title.size(), 1);
    ASSERT_EQ(words.size(), 1);
    QRectF titleBox = text_.page(1)->boxesOf(title[0], title[0] + 5).value(0);
    QRectF wordsBox = text_.page(1)->boxesOf(words[0], words[0] + 11).value(0);
    EXPECT_LT(titleBox.bottom(), wordsBox.top());
    EXPECT_TRUE(QRectF(QPointF(0, 0), paper).contains(titleBox.united(wordsBox)));
    // 1in from the paper's edge and the article's margin: about 134pt to
    // its left, whatever the driver.
    EXPECT_NEAR(wordsBox.left(), 134, 20) << wordsBox.left();
}

TEST_P(Documents, InternalLinksLeadToThePagesTheyName)
{
    struct Expected {
        int from;
        const char* words;
        int to;
    } expected[] = { { 1, "3", 3 }, { 3, "1", 1 } };
    for (const Expected& e : expected) {
        const PageText& page = *text_.page(e.from);
        bool found = false;
        for (const PageText::Link& link : page.links) {
            std::optional<DocumentPlace> target = text_.target(link);
            if (!target || target->page != e.to)
                continue;
            found = true;
            EXPECT_EQ(textUnder(page, link.box), QString::fromUtf8(e.words)) << e.from;
            EXPECT_LE(target->at.y(), source_->pageSize(e.to).height() / 3) << "the section's place at the top";
        }
        EXPECT_TRUE(found) << "a link on page " << e.from << " to page " << e.to;
    }
}

TEST_P(Documents, ExternalLinksNameTheSiteAndTheFile)
{
    const PageText::Link* site = linkTo(1, QUrl(QStringLiteral("https://example.org")));
    ASSERT_TRUE(site);
    EXPECT_EQ(textUnder(*text_.page(1), site->box).remove(u' '), QStringLiteral("thesite"));
    ASSERT_TRUE(text_.page(1)->linkAt(site->box.center()));
    EXPECT_EQ(text_.page(1)->linkAt(site->box.center())->url, site->url);
    const PageText::Link* notes = linkTo(1, QUrl::fromLocalFile(dir_->filePath(QStringLiteral("notes.txt"))));
    ASSERT_TRUE(notes);
    EXPECT_EQ(textUnder(*text_.page(1), notes->box).remove(u' '), QStringLiteral("thenotes"));
}

INSTANTIATE_TEST_SUITE_P(Drivers, Documents, ::testing::ValuesIn(cases),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
