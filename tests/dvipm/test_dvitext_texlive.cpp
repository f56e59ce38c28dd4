// SPDX-License-Identifier: GPL-2.0-or-later
// The text and links of real LaTeX documents, typeset by TeX Live with
// hyperref's two DVI drivers and in the OT1 and T1 encodings: the words
// with their accents, ligatures and a hyphenated word, a find across
// pages, and links whose boxes lie over their words and lead to the
// destinations of the pages they name.
#include "dvitext.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace {

struct Case {
    const char* name;
    const char* preamble;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

const Case cases[] = {
    { "T1_hdvips", "\\usepackage[T1]{fontenc}\n\\usepackage{hyperref}\n" },
    { "OT1_hdvips", "\\usepackage{hyperref}\n" },
    { "T1_hypertex", "\\usepackage[T1]{fontenc}\n\\usepackage[hypertex]{hyperref}\n" },
    { "OT1_hypertex", "\\usepackage[hypertex]{hyperref}\n" },
};

// Page 1 links to page 3 and the web, page 3 back to page 1; page 2 has a
// column so narrow that its long word breaks.
const char* body = "\\begin{document}\n"
                   "\\section{First}\\label{first}\n"
                   "Über office fluffy. See page~\\pageref{third} and \\href{https://example.org}{the site}.\n"
                   "\\newpage\n"
                   "\\section{Second}\n"
                   "\\parbox{2.5cm}{Some extraordinarily long words.}\n"
                   "\\newpage\n"
                   "\\section{Third}\\label{third}\n"
                   "The office again, back to page~\\pageref{first}.\n"
                   "\\end{document}\n";

class Documents : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite()
    {
        if (std::system("kpsewhich -engine=pdftex latex.fmt >/dev/null 2>&1") != 0)
            return;
        dir_ = std::make_unique<QTemporaryDir>();
        for (const Case& c : cases) {
            QFile file(dir_->filePath(QString::fromUtf8(c.name) + ".tex"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("\\documentclass{article}\n") + c.preamble + body);
            file.close();
            // Twice, for the page references.
            std::string run = "cd '" + dir_->path().toStdString() + "' && latex -interaction=batchmode " + c.name
                + ".tex >/dev/null";
            ASSERT_EQ(std::system((run + " && " + run).c_str()), 0) << c.name;
        }
    }
    static void TearDownTestSuite() { dir_.reset(); }

    void SetUp() override
    {
        if (!dir_)
            GTEST_SKIP() << "TeX Live is not installed; scripts/install-deps installs it";
        QFile file(dir_->filePath(QString::fromUtf8(GetParam().name) + ".dvi"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        dvi_ = std::make_unique<dvitext::DviText>(file.readAll(), fonts_);
        ASSERT_EQ(dvi_->pageCount(), 3) << dvi_->problem().toStdString();
        for (int page = 1; page <= 3; ++page) {
            pages_.append(dvi_->page(page));
            EXPECT_EQ(pages_.last().problems, QStringList()) << page;
        }
    }

    // The text of the glyphs whose middle lies in the box; each must lie
    // wholly in it.
    static QString textUnder(const dvitext::PageText& page, const QRectF& box)
    {
        QString text;
        for (const dvitext::Glyph& glyph : page.glyphs)
            if (box.contains(glyph.box.center())) {
                EXPECT_TRUE(box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(glyph.box)) << glyph.text.toStdString();
                text += glyph.text;
            }
        return text;
    }

    // The page that has the destination, or 0.
    int pageOf(const QString& name) const
    {
        for (int page = 0; page < pages_.size(); ++page)
            for (const dvitext::Destination& destination : pages_[page].destinations)
                if (destination.name == name)
                    return page + 1;
        return 0;
    }

    static inline std::unique_ptr<QTemporaryDir> dir_;
    dvitext::FontMetrics fonts_;
    std::unique_ptr<dvitext::DviText> dvi_;
    QList<dvitext::PageText> pages_;
};

TEST_P(Documents, WordsKeepAccentsLigaturesAndHyphenatedWords)
{
    QStringList first = pages_[0].words();
    for (const char* word : { "Über", "office", "fluffy.", "site." })
        EXPECT_TRUE(first.contains(QString::fromUtf8(word))) << word << " in " << first.join(u' ').toStdString();
    EXPECT_TRUE(pages_[0].text.contains(QStringLiteral("Über office fluffy. See page 3 and the site.")))
        << pages_[0].text.toStdString();

    // The column broke the word (the hyphen was set), and the text has it whole.
    const dvitext::PageText& second = pages_[1];
    EXPECT_TRUE(std::any_of(second.glyphs.begin(), second.glyphs.end(), [](auto& g) { return g.text == u"-"; }));
    EXPECT_TRUE(second.words().contains(QStringLiteral("extraordinarily"))) << second.text.toStdString();
    EXPECT_EQ(second.find(QStringLiteral("extraordinarily")).value(0).size(), 2) << "one box on each line";
}

TEST_P(Documents, FindsAWordOnTheFirstAndTheLastPage)
{
    QList<int> counts;
    for (const dvitext::PageText& page : pages_)
        counts.append(int(page.find(QStringLiteral("OFFICE")).size()));
    EXPECT_EQ(counts, (QList<int> { 1, 0, 1 }));
    auto hit = pages_[0].find(QStringLiteral("office"));
    ASSERT_EQ(hit.size(), 1);
    ASSERT_EQ(hit[0].size(), 1);
    EXPECT_EQ(textUnder(pages_[0], hit[0][0]), QStringLiteral("office"));
}

TEST_P(Documents, LinksLieOverTheirWordsAndLeadToTheirTargets)
{
    const QList<dvitext::Link>& links = pages_[0].links;
    ASSERT_EQ(links.size(), 2);
    EXPECT_FALSE(links[0].external);
    EXPECT_EQ(textUnder(pages_[0], links[0].box), QStringLiteral("3"));
    EXPECT_EQ(pageOf(links[0].target), 3) << links[0].target.toStdString();
    EXPECT_TRUE(links[1].external);
    EXPECT_EQ(links[1].target, QStringLiteral("https://example.org"));
    EXPECT_EQ(textUnder(pages_[0], links[1].box), QStringLiteral("thesite"));

    ASSERT_EQ(pages_[2].links.size(), 1);
    EXPECT_EQ(textUnder(pages_[2], pages_[2].links[0].box), QStringLiteral("1"));
    EXPECT_EQ(pageOf(pages_[2].links[0].target), 1);
    // hyperref's anchors of the pages, each on its page and on the paper.
    for (int page = 1; page <= 3; ++page) {
        EXPECT_EQ(pageOf(QStringLiteral("page.%1").arg(page)), page);
        for (const dvitext::Destination& destination : pages_[page - 1].destinations)
            EXPECT_TRUE(QRectF(0, 0, 612, 792).contains(destination.at)) << destination.name.toStdString();
    }
}

TEST_P(Documents, PagesReadOnSeveralThreadsAtOnceAreTheSame)
{
    // A reader of its own and metrics still to find, shared by the threads.
    QFile file(dir_->filePath(QString::fromUtf8(GetParam().name) + ".dvi"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    dvitext::FontMetrics fonts;
    dvitext::DviText dvi(file.readAll(), fonts);
    QList<QStringList> texts(4);
    std::vector<std::thread> threads;
    for (QStringList& text : texts)
        threads.emplace_back([&dvi, &text] {
            for (int page = 1; page <= dvi.pageCount(); ++page)
                text.append(dvi.page(page).text);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const QStringList& text : texts)
        EXPECT_EQ(text, (QStringList { pages_[0].text, pages_[1].text, pages_[2].text }));
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, Documents, ::testing::ValuesIn(cases), [](const auto& info) { return std::string(info.param.name); });

} // namespace
