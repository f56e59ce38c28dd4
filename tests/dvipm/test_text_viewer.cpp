// SPDX-License-Identifier: GPL-2.0-or-later
// dvipm's window (Qt's offscreen platform) on real hyperref documents, a
// DVI file of each of hyperref's DVI drivers and a PDF file: a link clicked
// shows the page it leads to and Back returns, a web link is handed to the
// desktop, find steps through the pages and wraps round, and the text a
// drag selects is copied with its accents.
#include "dvisource.h"
#include "hyperrefdocuments.h"
#include "offscreenviewer.h"
#include "pagetext.h"
#include "pdfsource.h"
#include "support/wait.h"
#include "urlrecorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

using hyperrefdocuments::Case;
using hyperrefdocuments::cases;

// Each test runs once per case, with the documents in dir_ and the application in app_ shared by
// the suite. source_ and text_ are the test's own reading of the document: they tell it where a
// link or a word lies, and onScreen turns that into a point of the window in viewer_. The window
// reads the text for itself, so a test may have to wait until it knows as much.
class Documents : public ::testing::TestWithParam<Case> {
protected:
    // When pdflatex's format or dvipng is not found, the command's status is not 0 and dir_ stays
    // null; SetUp takes that as the sign to skip.
    static void SetUpTestSuite()
    {
        // Static, so that the array outlives the application: Qt requires the strings of argv to
        // stay valid as long as the application object does.
        static char name[] = "test_dvipm_textviewer";
        app_ = offscreenApplication(name);
        if (std::system("kpsewhich -engine=pdftex pdflatex.fmt >/dev/null 2>&1 && command -v dvipng >/dev/null") != 0)
            return;
        dir_ = std::make_unique<QTemporaryDir>();
        ASSERT_EQ(hyperrefdocuments::make(dir_->path()), "");
    }
    // By now the last test's fixture object is gone and its window with it, so no widget is left
    // when the application goes.
    static void TearDownTestSuite()
    {
        dir_.reset();
        app_.reset();
    }

    // Returns with page 1 shown and the text of pages 1 to 3 read. After a failed ASSERT here
    // gtest does not run the test's body, so the tests rely on both.
    void SetUp() override
    {
        if (!dir_)
            GTEST_SKIP() << "TeX Live or dvipng is not installed; scripts/install-deps installs them";
        const Case& c = GetParam();
        name_ = QString::fromUtf8(c.name) + "." + c.output;
        // The document's text as the test reads it, to know where to point.
        QString path = dir_->filePath(name_);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        if (QByteArray(c.output) == "pdf")
            source_ = std::make_unique<PdfSource>();
        else
            source_ = std::make_unique<DviSource>();
        ASSERT_EQ(source_->load(file.readAll(), path), QString());
        // The text arrives while events run. All three pages are waited for, because link() and
        // the drag test dereference text_.page() without looking for null.
        text_.read(source_->textReader(), source_->pageCount(), 1);
        ASSERT_TRUE(support::waitUntil([&] { return text_.page(1) && text_.page(2) && text_.page(3); },
            std::chrono::seconds(20), support::runQtEvents));

        viewer_ = std::make_unique<Viewer>(path);
        viewer_->show();
        ASSERT_TRUE(support::waitUntil(
            [&] { return !page(*viewer_).isNull(); }, std::chrono::seconds(20), support::runQtEvents));
        ASSERT_TRUE(shows(1));
    }

    // Waits for the exact title, such as "a.pdf (page 3 of 3) - dvipm" for a name_ of a.pdf. The 3
    // is fixed, so each document has to have three pages.
    bool shows(int page)
    {
        QString title = QStringLiteral("%1 (page %2 of 3) - dvipm").arg(name_).arg(page);
        return support::waitUntil(
            [&] { return viewer_->windowTitle() == title; }, std::chrono::seconds(10), support::runQtEvents);
    }
    // Mouse events go to the scroll area's viewport, and onScreen gives its points in that
    // widget's coordinates.
    QWidget* viewport() { return view(*viewer_)->viewport(); }
    QPoint onScreen(int page, QPointF at) { return view(*viewer_)->viewportPoint(page, at); }
    // The middle of the link on page that leads to page to, or to url.
    QPointF link(int page, int to, const QUrl& url = {})
    {
        for (const PageText::Link& link : text_.page(page)->links) {
            std::optional<DocumentPlace> target = text_.target(link);
            if ((url.isEmpty() && target && target->page == to) || (!url.isEmpty() && link.url == url))
                return link.box.center();
        }
        ADD_FAILURE() << "no such link on page " << page;
        return {};
    }
    // Over the link until the window knows it as one (it reads the text
    // on a thread of its own).
    bool pointAt(int page, QPointF at)
    {
        return support::waitUntil(
            [&] {
                // Sent again at each poll: a move made before the window has read the text finds
                // no link, and the cursor is looked at straight after.
                QTest::mouseMove(viewport(), onScreen(page, at));
                return viewport()->cursor().shape() == Qt::PointingHandCursor;
            },
            std::chrono::seconds(10), support::runQtEvents);
    }
    // Relies on the window keeping a QLabel with the object name "found".
    QString found() { return viewer_->findChild<QLabel*>(QStringLiteral("found"))->text(); }

    static inline std::unique_ptr<QApplication> app_;
    static inline std::unique_ptr<QTemporaryDir> dir_;
    QString name_;
    std::unique_ptr<PageSource> source_;
    // Declared after source_, whose textReader() it is given, and so destroyed before it.
    DocumentText text_;
    std::unique_ptr<Viewer> viewer_;
};

TEST_P(Documents, LinkShowsItsPageAndBackReturns)
{
    QPointF to3 = link(1, 3);
    ASSERT_TRUE(pointAt(1, to3));
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, onScreen(1, to3));
    EXPECT_TRUE(shows(3)) << viewer_->windowTitle().toStdString();
    QTest::keyClick(viewer_.get(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(shows(1)) << viewer_->windowTitle().toStdString();

    // And from page 3 back to page 1, then Back to page 3.
    viewer_->findChild<PageView*>()->scrollTo(3, QPointF(0, 0));
    // Page 3 is reached by scrolling, not by a link. The Back further down thus shows that the
    // place returned to is where the view stood at the click.
    ASSERT_TRUE(shows(3));
    QPointF to1 = link(3, 1);
    ASSERT_TRUE(pointAt(3, to1));
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, onScreen(3, to1));
    EXPECT_TRUE(shows(1));
    QTest::keyClick(viewer_.get(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(shows(3));
}

TEST_P(Documents, WebLinkGoesToTheDesktop)
{
    // Has to exist before the click, since its constructor takes over the web schemes; its
    // destructor gives them back at the end of the test.
    UrlRecorder desktop;
    QUrl site(QStringLiteral("https://example.org"));
    QPointF at = link(1, 0, site);
    ASSERT_TRUE(pointAt(1, at));
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, onScreen(1, at));
    EXPECT_TRUE(
        support::waitUntil([&] { return !desktop.opened.isEmpty(); }, std::chrono::seconds(5), support::runQtEvents));
    EXPECT_EQ(desktop.opened, QList<QUrl>({ site }));
    EXPECT_TRUE(shows(1));
    // Off the link the pointer is an arrow again.
    QTest::mouseMove(viewport(), onScreen(1, QPointF(20, 20)));
    EXPECT_NE(viewport()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_P(Documents, FindStepsThroughThePagesAndWraps)
{
    QTest::keyClick(viewer_.get(), Qt::Key_F, Qt::ControlModifier);
    auto* words = viewer_->findChild<QLineEdit*>(QStringLiteral("words"));
    ASSERT_TRUE(words);
    ASSERT_TRUE(support::waitUntil([&] { return words->hasFocus(); }, std::chrono::seconds(5), support::runQtEvents));
    QTest::keyClicks(words, QStringLiteral("office"));
    EXPECT_TRUE(shows(1));
    // Each step starts where the last one ended, page 1 at first. Return goes on to page 3, F3
    // runs past the end to page 1 and Shift+F3 runs back over the start to page 3, both wrapped.
    // Shift+Return then goes back to page 1 without wrapping, so the note of the two steps before
    // must be gone.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int page;
        bool wrapped;
    } steps[] = {
        { Qt::Key_Return, {}, 3, false },
        { Qt::Key_F3, {}, 1, true },
        { Qt::Key_F3, Qt::ShiftModifier, 3, true },
        { Qt::Key_Return, Qt::ShiftModifier, 1, false },
    };
    for (const Step& step : steps) {
        QTest::keyClick(words, step.key, step.modifiers);
        EXPECT_TRUE(shows(step.page)) << viewer_->windowTitle().toStdString();
        EXPECT_EQ(found().contains(QStringLiteral("Wrapped")), step.wrapped) << found().toStdString();
    }
    QTest::keyClicks(words, QStringLiteral("xyz"));
    // Read without a wait: the search has to have answered by the time keyClicks returns.
    EXPECT_EQ(found(), QStringLiteral("Not found"));
    QTest::keyClick(words, Qt::Key_Escape);
    EXPECT_FALSE(words->isVisible());
}

TEST_P(Documents, DragSelectsTextThatCopiesWithItsAccents)
{
    const PageText& first = *text_.page(1);
    qsizetype from = first.text.indexOf(QStringLiteral("Über"));
    // The y of fluffy, the last of its six letters, is 5 on from the f.
    qsizetype to = first.text.indexOf(QStringLiteral("fluffy")) + 5;
    ASSERT_GE(from, 0);
    // The clipboard outlasts a test: text left by the case before would end the wait below before
    // this drag had copied anything.
    QGuiApplication::clipboard()->clear();
    // The window may not have read the page yet: drag again until it has.
    ASSERT_TRUE(support::waitUntil(
        [&] {
            // boxes runs parallel to text, so an index found in the text is also that of the
            // character's box.
            QTest::mousePress(viewport(), Qt::LeftButton, {}, onScreen(1, first.boxes[from].rect().center()));
            QTest::mouseMove(viewport(), onScreen(1, first.boxes[from + 3].rect().center()));
            QTest::mouseMove(viewport(), onScreen(1, first.boxes[to].rect().center()));
            QTest::mouseRelease(viewport(), Qt::LeftButton, {}, onScreen(1, first.boxes[to].rect().center()));
            QTest::keyClick(viewer_.get(), Qt::Key_C, Qt::ControlModifier);
            return !QGuiApplication::clipboard()->text().isEmpty();
        },
        std::chrono::seconds(10), support::runQtEvents));
    // Press and release fall in the middle of the first and the last letter, and both letters
    // count as selected.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Über office fluffy"));
}

// The case's name ends the test's name, so it has to be unique and made of letters, digits and
// underscores, as gtest demands.
INSTANTIATE_TEST_SUITE_P(Drivers, Documents, ::testing::ValuesIn(cases),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
