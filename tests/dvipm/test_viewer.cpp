// SPDX-License-Identifier: GPL-2.0-or-later
// dvipm's window in this process (Qt's offscreen platform) with pages drawn
// by the real dvipng: the keys, zoom and fit width, the scroll wheel, and a
// drop or a change of the file that keeps the page and the scroll position.
#include "offscreenviewer.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <tuple>

namespace {

// LaTeX papers of a given number of pages, typeset once for all tests.
class Papers : public ::testing::Test {
protected:
    // Leaves four.dvi, again.dvi and two.dvi in dir_, or a null dir_ when latex's format or dvipng
    // is not found, which makes SetUp skip each test.
    static void SetUpTestSuite()
    {
        static char name[] = "test_dvipm_viewer";
        app_ = offscreenApplication(name);
        if (std::system("kpsewhich -engine=pdftex latex.fmt >/dev/null 2>&1 && command -v dvipng >/dev/null") != 0)
            return;
        dir_ = std::make_unique<QTemporaryDir>();
        // "again" has as many pages as "four" but another word on them, so it can take the place
        // of the file shown; "two" is shorter, for when the page in view no longer exists.
        for (auto [name, pages, text] :
            { std::tuple { "four", 4, "first" }, { "again", 4, "second" }, { "two", 2, "short" } }) {
            // The sentence has 10 words, so 40 of them make 400 words: enough to fill much of a
            // page, yet not to run over to a second one. The page counts in the tests' titles
            // depend on that.
            QString tex;
            for (int page = 1; page <= pages; ++page)
                tex += QStringLiteral("\\section{Page %1}\n{\\Huge %2}\n\n%3\\newpage\n")
                           .arg(page)
                           .arg(QString::fromUtf8(text))
                           .arg(QStringLiteral("Text of the page that runs on for a while. ").repeated(40));
            QFile file(dir_->filePath(QString::fromUtf8(name) + ".tex"));
            file.open(QIODevice::WriteOnly);
            file.write(("\\documentclass{article}\\begin{document}\n" + tex + "\\end{document}\n").toUtf8());
            // Closed before latex runs, since QFile buffers what is written and latex would find
            // the source cut short.
            file.close();
            // latex writes its output to the current directory, so the shell first goes to dir_,
            // where paper() looks for the DVI files.
            std::string command
                = "cd '" + dir_->path().toStdString() + "' && latex -interaction=batchmode " + name + ".tex >/dev/null";
            ASSERT_EQ(std::system(command.c_str()), 0);
        }
    }
    // The viewers are locals of the tests and gone by now, so the application outlives its
    // widgets.
    static void TearDownTestSuite()
    {
        dir_.reset();
        app_.reset();
    }
    void SetUp() override
    {
        if (!dir_)
            GTEST_SKIP() << "TeX Live or dvipng is not installed; scripts/install-deps installs them";
        // The file shown, which the tests change.
        QFile::remove(shown());
        // QFile::copy does not overwrite, so the copy left by the test before has to be removed
        // first. Each test thus starts from the four pages, whatever the last one put there.
        ASSERT_TRUE(QFile::copy(paper("four"), shown()));
    }

    static QString paper(const char* name) { return dir_->filePath(QString::fromUtf8(name) + ".dvi"); }
    static QString shown() { return dir_->filePath(QStringLiteral("shown.dvi")); }

    // Looks at the title as it is now, without waiting and whatever the file's name; callers that
    // expect a later change put it inside waitUntil.
    static bool showsPage(Viewer& viewer, int page, int pages)
    {
        return viewer.windowTitle().contains(QStringLiteral("(page %1 of %2)").arg(page).arg(pages));
    }

    static std::unique_ptr<QApplication> app_;
    static std::unique_ptr<QTemporaryDir> dir_;
};

std::unique_ptr<QApplication> Papers::app_;
std::unique_ptr<QTemporaryDir> Papers::dir_;

// In the continuous view and in the page shown alone (C switches).
class Keys : public Papers, public ::testing::WithParamInterface<bool> { };

// The same keys have to lead to the same pages in both views. The window opens in the continuous
// one, so C is pressed only for the parameter false.
TEST_P(Keys, TurnThePages)
{
    Viewer viewer(shown());
    viewer.show();
    ASSERT_TRUE(
        support::waitUntil([&] { return !page(viewer).isNull(); }, std::chrono::seconds(10), support::runQtEvents));
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("shown.dvi (page 1 of 4) - dvipm"));
    EXPECT_TRUE(view(viewer)->continuous());
    if (!GetParam())
        QTest::keyClick(view(viewer), Qt::Key_C);
    ASSERT_EQ(view(viewer)->continuous(), GetParam());
    // Rows run in order, each from the page the last one left: Home goes from 4 to 1, PgUp stays
    // there, PgDown goes to 2 and p back to 1. A row put in between changes what the next ones
    // start from.
    struct Case {
        const char* keys;
        int page;
    } cases[] = {
        { "n", 2 },
        { "End", 4 },
        { "Space", 4 }, // no page after the last
        { "Home", 1 },
        { "PgUp", 1 },
        { "PgDown", 2 },
        { "p", 1 },
        { "g 3 Return", 3 },
        { "Ctrl+End", 4 },
        { "Backspace", 3 },
    };
    QScrollBar* bar = view(viewer)->verticalScrollBar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // A pixmap's cache key changes with its contents, so the key noted before the keystrokes
        // lets redrawn tell the new drawing from the old.
        qint64 before = page(viewer).cacheKey();
        // A key that turns to no page leaves the view where it is.
        bool stays = QString::fromUtf8(c.keys) == u"Space" || QString::fromUtf8(c.keys) == u"PgUp";
        if (stays)
            bar->setValue(bar->value() + 30);
        // Read back after the move, as setValue stops at the bar's maximum. The move of 30 takes
        // the view off the place the last key left it at, so that a jump back there would show.
        const int scrolled = bar->value();
        // A space parts keystrokes: "g 3 Return" is three of them, "Ctrl+End" a single one.
        for (const QString& key : QString::fromUtf8(c.keys).split(u' ')) {
            QKeySequence sequence(key == u"3" ? QStringLiteral("3") : key);
            // Asked anew for each keystroke, because one such as g can move the focus and the next
            // has to go where it went. With no focus at all the window gets the key.
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &viewer;
            QTest::keySequence(focus, sequence);
        }
        EXPECT_TRUE(support::waitUntil(
            [&] { return showsPage(viewer, c.page, 4); }, std::chrono::seconds(10), support::runQtEvents))
            << viewer.windowTitle().toStdString();
        // For these two keys the title was right before the keystroke and no new drawing is due,
        // so only the scroll position can show that nothing moved.
        if (stays)
            EXPECT_EQ(bar->value(), scrolled);
        else
            EXPECT_TRUE(redrawn(viewer, before));
    }
}

INSTANTIATE_TEST_SUITE_P(Views, Keys, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Continuous" : "PageAlone"; });

TEST_F(Papers, ZoomAndFitWidth)
{
    Viewer viewer(shown());
    viewer.resize(700, 800);
    viewer.show();
    ASSERT_TRUE(
        support::waitUntil([&] { return !page(viewer).isNull(); }, std::chrono::seconds(10), support::runQtEvents));
    // The width at the zoom the window opens with. The checks that follow are relative to it, so
    // they don't depend on the paper or the screen's resolution.
    int natural = page(viewer).width();

    qint64 before = page(viewer).cacheKey();
    QTest::keyClick(view(viewer), Qt::Key_Plus);
    ASSERT_TRUE(redrawn(viewer, before));
    // One step of zoom is a factor of 1.15. With a natural width of 800 that is 920, and the 1 %
    // allowed for whole dots per inch accepts 912 to 928.
    EXPECT_NEAR(page(viewer).width(), natural * 1.15, natural * 0.01);

    before = page(viewer).cacheKey();
    QTest::keyClick(view(viewer), Qt::Key_Minus);
    ASSERT_TRUE(redrawn(viewer, before));
    EXPECT_NEAR(page(viewer).width(), natural, natural * 0.01);

    // Ctrl and the wheel zoom too.
    before = page(viewer).cacheKey();
    // An angle delta of 120 is one notch of a common wheel, and a positive one turns away from the
    // user, which with Ctrl zooms in by the same step as the plus key.
    QWheelEvent wheel(QPointF(50, 50), view(viewer)->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view(viewer)->viewport(), &wheel);
    ASSERT_TRUE(redrawn(viewer, before));
    EXPECT_NEAR(page(viewer).width(), natural * 1.15, natural * 0.01);

    before = page(viewer).cacheKey();
    QTest::keyClick(view(viewer), Qt::Key_W);
    ASSERT_TRUE(redrawn(viewer, before));
    // Taken after the redraw, when the scroll bars have settled: a vertical bar that comes or goes
    // changes the viewport's width.
    int room = view(viewer)->viewport()->width();
    // Within one dot per inch of the room: dvipng takes whole ones.
    EXPECT_GE(page(viewer).width(), room - 2 * PageView::margin - 9);
    // The bound from above: with nothing to scroll sideways, the page and its margins fit in the
    // room.
    EXPECT_EQ(view(viewer)->horizontalScrollBar()->maximum(), 0) << "wider than the window";

    // Fit width follows the window.
    before = page(viewer).cacheKey();
    viewer.resize(900, 800);
    ASSERT_TRUE(redrawn(viewer, before));
    room = view(viewer)->viewport()->width();
    // The margin on either side comes off the room. One dot per inch less makes a page of up to
    // nine inches at most 9 pixels narrower, hence the 9.
    EXPECT_GE(page(viewer).width(), room - 2 * PageView::margin - 9);
    EXPECT_EQ(view(viewer)->horizontalScrollBar()->maximum(), 0) << "wider than the window";
}

TEST_F(Papers, TheWheelTurnsPastTheEndOfAPageShownAlone)
{
    Viewer viewer(shown());
    viewer.resize(700, 600);
    viewer.show();
    ASSERT_TRUE(
        support::waitUntil([&] { return !page(viewer).isNull(); }, std::chrono::seconds(10), support::runQtEvents));
    QTest::keyClick(view(viewer), Qt::Key_C);
    ASSERT_FALSE(view(viewer)->continuous());
    QScrollBar* bar = view(viewer)->verticalScrollBar();
    // The page has to be taller than the window, or the first notch would have nothing to scroll
    // and could turn the page at once.
    ASSERT_GT(bar->maximum(), 0);
    // A negative delta turns the wheel towards the user and scrolls down. sendEvent returns when
    // the event has been handled, so the title and the bar can be checked right after it.
    auto turn = [&](int delta) {
        QWheelEvent wheel(QPointF(50, 50), view(viewer)->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, delta),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view(viewer)->viewport(), &wheel);
    };
    turn(-120);
    EXPECT_TRUE(showsPage(viewer, 1, 4)) << "the wheel scrolls within the page first";
    EXPECT_GT(bar->value(), 0);
    // Only from the very end of the page does the next notch turn it.
    bar->setValue(bar->maximum());
    qint64 before = page(viewer).cacheKey();
    turn(-120);
    ASSERT_TRUE(showsPage(viewer, 2, 4));
    // The title changes with the wheel event, but dvipng's drawing of the page comes later and has
    // to be waited for.
    ASSERT_TRUE(redrawn(viewer, before));
    EXPECT_EQ(bar->value(), 0) << "the next page from its top";
    turn(120);
    // Going back enters page 1 at its end, so the notch up doesn't skip what lies above. Title and
    // bar are waited for together, as they need not change at the same moment.
    ASSERT_TRUE(support::waitUntil([&] { return showsPage(viewer, 1, 4) && bar->value() == bar->maximum(); },
        std::chrono::seconds(10), support::runQtEvents))
        << "the page before from its end";
}

TEST_F(Papers, ADropOrAChangeKeepsThePageAndTheScrollPosition)
{
    Viewer viewer(shown());
    viewer.resize(700, 600);
    viewer.show();
    ASSERT_TRUE(
        support::waitUntil([&] { return !page(viewer).isNull(); }, std::chrono::seconds(10), support::runQtEvents));
    // One step of zoom, then on to page 3. Each key waits for its drawing, so that the next cache
    // key noted is that of a finished page. The zoom has to survive as well: at another one the
    // scroll position would not be the same.
    for (Qt::Key key : { Qt::Key_Plus, Qt::Key_N, Qt::Key_N }) {
        qint64 before = page(viewer).cacheKey();
        QTest::keyClick(view(viewer), key);
        ASSERT_TRUE(redrawn(viewer, before));
    }
    ASSERT_TRUE(showsPage(viewer, 3, 4));
    QScrollBar* bar = view(viewer)->verticalScrollBar();
    // A third of the page down.
    ASSERT_GT(bar->maximum(), 300);
    bar->setValue(bar->value() + view(viewer)->pageSize(3).height() / 3);
    // Read back rather than computed, since the bar may have stopped at its maximum.
    int scrolled = bar->value();

    // The same file written again, as TeX does.
    qint64 before = page(viewer).cacheKey();
    // Between the removal and the end of the copy the path has no file or an unfinished one. The
    // viewer has to get over that and draw the new file without a key being pressed.
    QFile::remove(shown());
    ASSERT_TRUE(QFile::copy(paper("again"), shown()));
    ASSERT_TRUE(redrawn(viewer, before));
    EXPECT_TRUE(showsPage(viewer, 3, 4));
    EXPECT_NEAR(bar->value(), scrolled, 1);

    // A dropped file.
    before = page(viewer).cacheKey();
    drop(viewer, paper("four"));
    ASSERT_TRUE(redrawn(viewer, before));
    // Only the name in the title changes; page 3 stays.
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("four.dvi (page 3 of 4) - dvipm"));
    EXPECT_NEAR(bar->value(), scrolled, 1);

    // One with fewer pages shows its last.
    before = page(viewer).cacheKey();
    drop(viewer, paper("two"));
    ASSERT_TRUE(redrawn(viewer, before));
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("two.dvi (page 2 of 2) - dvipm"));

    // One that is no DVI file leaves the last one shown, and says so.
    QFile text(dir_->filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Notes\n");
    text.close();
    drop(viewer, text.fileName());
    // Nothing is drawn anew for a refused file, so the wait is for the message instead of redrawn.
    ASSERT_TRUE(support::waitUntil(
        [&] { return viewer.findChild<QLabel*>(QStringLiteral("message"))->text().contains("is not a DVI file"); },
        std::chrono::seconds(10), support::runQtEvents));
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("two.dvi (page 2 of 2) - dvipm"));
    EXPECT_FALSE(page(viewer).isNull());

    // A FIFO without a writer is not opened for reading, which would wait
    // for one: it is said to be one.
    QString fifo = dir_->filePath(QStringLiteral("pipe.dvi"));
    // Nothing in this test writes to the FIFO, so a plain open for reading would block and the
    // message would never come.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    drop(viewer, fifo);
    ASSERT_TRUE(support::waitUntil(
        [&] { return viewer.findChild<QLabel*>(QStringLiteral("message"))->text().contains("pipe.dvi is a FIFO"); },
        std::chrono::seconds(10), support::runQtEvents));
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("two.dvi (page 2 of 2) - dvipm"));
    QFile::remove(fifo);

    // Something that is no file is refused.
    QMimeData words;
    // Text alone, without a URL that could name a file.
    words.setText(QStringLiteral("hello"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&viewer, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// Points of the viewport and of the pages, both ways, and the mouse on
// them: what find, links and selection take.
TEST_F(Papers, ThePagesPointsAndTheMouse)
{
    Viewer viewer(shown());
    viewer.resize(700, 800);
    viewer.show();
    ASSERT_TRUE(
        support::waitUntil([&] { return !page(viewer).isNull(); }, std::chrono::seconds(10), support::runQtEvents));
    PageView* pages = view(viewer);
    // The foot of page 1 and the head of page 2 in view.
    pages->verticalScrollBar()->setValue(pages->pageSize(1).height() - 400);
    // C shows the page in view alone, so this has to be page 1 for the second round of the loop to
    // find its points.
    ASSERT_EQ(pages->pageInView(), 1);
    // The window starts out continuous, so the first round presses nothing and the second presses
    // C once.
    for (bool continuous : { true, false }) {
        SCOPED_TRACE(continuous);
        if (pages->continuous() != continuous)
            QTest::keyClick(pages, Qt::Key_C);
        // Points count from the page's top left corner with y going down: 800 lies near the foot
        // of page 1, 30 near the head of page 2.
        struct Case {
            int page;
            QPointF at; // TeX points
        } cases[] = { { 1, { 100, 700 } }, { 1, { 500, 800 } }, { 2, { 72.27, 30 } } };
        for (const Case& c : cases) {
            if (!continuous && c.page != 1)
                continue;
            QPoint point = pages->viewportPoint(c.page, c.at);
            ASSERT_TRUE(pages->viewport()->rect().contains(point)) << c.page;
            // There and back: the page point is rounded to a whole pixel and turned into a page
            // point again, hence the tolerance of 1 below. Off the pages the optional is empty.
            std::optional<std::pair<int, QPointF>> back = pages->pagePoint(point);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->first, c.page);
            EXPECT_NEAR(back->second.x(), c.at.x(), 1);
            EXPECT_NEAR(back->second.y(), c.at.y(), 1);
        }
        // The desk beside the page and below it is on no page.
        EXPECT_FALSE(pages->pagePoint(pages->viewportPoint(1, { -5, 100 })));
        // Half a margin below the foot lies in the gap before page 2, so in the continuous view
        // too it belongs to neither page.
        EXPECT_FALSE(pages->pagePoint(
            pages->viewportPoint(1, { 100, 0 }) + QPoint(0, pages->pageSize(1).height() + PageView::margin / 2)));
    }

    // A drag from page 1 down past its foot stays on page 1, at its foot.
    QTest::keyClick(pages, Qt::Key_C);
    // The loop ends with the page alone, and the drag needs page 2 on the screen as well, so C has
    // switched back.
    ASSERT_TRUE(pages->continuous());
    pages->verticalScrollBar()->setValue(pages->pageSize(1).height() - 400);
    QList<std::tuple<int, QPointF, QPointF>> drags;
    QList<std::pair<int, bool>> releases;
    QObject::connect(pages, &PageView::dragged, [&](int page, QPointF from, QPointF to) {
        drags.append({ page, from, to });
    });
    QObject::connect(pages, &PageView::released, [&](int page, QPointF, bool moved) {
        releases.append({ page, moved });
    });
    QPoint from = pages->viewportPoint(1, { 100, 700 });
    QPoint to = pages->viewportPoint(2, { 100, 40 });
    ASSERT_TRUE(pages->viewport()->rect().contains(to));
    QTest::mousePress(pages->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(pages->viewport(), from + QPoint(1, 1));
    EXPECT_TRUE(drags.isEmpty()) << "a pixel is no drag";
    // Built by hand to say that the left button is held during the move: the button that caused
    // the event is none, as for each move, and the buttons down are the left one.
    QMouseEvent move(QEvent::MouseMove, to, pages->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(pages->viewport(), &move);
    ASSERT_EQ(drags.size(), 1);
    auto [page, start, end] = drags.back();
    // The page is the one the press was on, though the pointer is now over page 2.
    EXPECT_EQ(page, 1);
    EXPECT_NEAR(start.y(), 700, 1);
    EXPECT_GT(end.y(), 700);
    // The end is in TeX points. Taking the viewport's y of the page's top from that of the end
    // gives pixels, which compare with pageSize.
    EXPECT_NEAR(pages->viewportPoint(1, end).y() - pages->viewportPoint(1, {}).y(), pages->pageSize(1).height(), 1)
        << "clamped to the foot of page 1";
    QTest::mouseRelease(pages->viewport(), Qt::LeftButton, {}, to);
    ASSERT_EQ(releases.size(), 1);
    // The release too names the page of the press, and says that the mouse had moved.
    EXPECT_EQ(releases.back(), std::pair(1, true));
    // Pressed and released on one spot, so moved is false again: the drag before must not linger.
    QTest::mouseClick(pages->viewport(), Qt::LeftButton, {}, from);
    EXPECT_EQ(releases.back(), std::pair(1, false)) << "a click";
}

// Find's hits and the selection are drawn over the page, on dark pages too,
// and stay while the page is let go and drawn again.
TEST_F(Papers, MarksAreDrawnOverThePages)
{
    Viewer viewer(shown());
    viewer.resize(700, 800);
    viewer.show();
    ASSERT_TRUE(
        support::waitUntil([&] { return !page(viewer).isNull(); }, std::chrono::seconds(10), support::runQtEvents));
    PageView* pages = view(viewer);
    // On the page's empty top margin, in TeX points.
    const QRectF hit(100, 20, 60, 20), current(200, 20, 60, 20), selected(300, 20, 60, 20);
    // The lists are, in order, the hits, the current hit and the selection.
    pages->setMarks(1, { { hit }, { current }, { selected } });
    // grab() paints the viewport afresh, marks included, so no wait for a repaint is needed. The
    // pixel looked at is the middle of the box: (130, 30) in TeX points for hit.
    auto colour = [&](QRectF box) {
        QImage shown = pages->viewport()->grab().toImage();
        return shown.pixelColor(pages->viewportPoint(1, box.center()));
    };
    // Compares channels instead of exact colours, so the same checks serve light and dark pages.
    // Bare paper fails them: white would need 255 > 295 and black 0 > 40.
    auto marked = [&](const char* what) {
        SCOPED_TRACE(what);
        QColor h = colour(hit), c = colour(current), s = colour(selected);
        EXPECT_GT(h.red(), h.blue() + 40) << "a hit is yellow";
        EXPECT_GT(c.red(), c.blue() + 40) << "the current hit is orange";
        EXPECT_NE(c, h) << "the current hit stands out";
        EXPECT_GT(s.blue(), s.red() + 40) << "the selection is blue";
    };
    marked("light");
    QTest::keyClick(pages, Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(pages->dark());
    marked("dark");
    QTest::keyClick(pages, Qt::Key_I, Qt::ControlModifier);

    // Page 1 let go at the last page, and drawn again at the first.
    QTest::keyClick(pages, Qt::Key_End);
    // A null image means that the page has been let go. Without this wait Home could find the old
    // drawing still there, and drawing again would go untested.
    ASSERT_TRUE(support::waitUntil([&] { return pages->image(1).isNull() && !pages->image(4).isNull(); },
        std::chrono::seconds(10), support::runQtEvents));
    QTest::keyClick(pages, Qt::Key_Home);
    ASSERT_TRUE(
        support::waitUntil([&] { return !pages->image(1).isNull(); }, std::chrono::seconds(10), support::runQtEvents));
    // setMarks has not been called again, so the marks have to be kept apart from the page's
    // image.
    marked("drawn again");
    pages->clearMarks();
    // Compared with a spot in the same margin that never had a mark, so the paper's own colour
    // need not be known.
    EXPECT_EQ(colour(selected), colour(QRectF(400, 20, 60, 20))) << "cleared";
}

} // namespace
