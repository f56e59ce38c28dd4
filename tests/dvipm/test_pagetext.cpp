// SPDX-License-Identifier: GPL-2.0-or-later
// The text model the window shares between DVI and PDF: the characters
// nearest a point and the ranges a drag selects, the boxes of a hit that
// runs over a line's end, find stepping through pages that are read on the
// reading thread (and waiting for one that is not read yet), links whose
// destinations are named on later pages, and which link targets are
// handed to the desktop; and the tools the window has on the text: links
// followed and Back, external ones handed to the desktop (or not), the
// pointer over a link, and a selection copied.
#include "find.h"
#include "pagetext.h"
#include "support/wait.h"
#include "texttools.h"
#include "urlrecorder.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <map>
#include <mutex>

namespace {

// Lines of words in a 10pt monospace: each character 6pt wide, each line
// 12pt below the one before, the first at y 100.
PageText typeset(const QStringList& lines)
{
    PageText page;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        if (l > 0)
            page.appendBreak(u'\n');
        const QString& line = lines[l];
        for (qsizetype c = 0; c < line.size(); ++c) {
            // A space goes into the text without a box of its own. The column still counts it, so
            // the next word stands where a monospace would put it.
            if (line[c] == u' ')
                page.appendBreak(u' ');
            else
                page.append(line.mid(c, 1), QRectF(72 + 6 * c, 100 + 12 * l, 6, 10));
        }
    }
    return page;
}

// The middle of a character's box, 3pt in and 5pt down, so that the nearest character is never a
// tie between two neighbours. Both column and line count from 0.
QPointF at(int column, int line)
{
    return QPointF(72 + 6 * column + 3, 100 + 12 * line + 5);
}

// Each case gives two points and the text between them. The characters nearest both points belong
// to the range, whichever of the two comes first in the text.
TEST(PageText, DragSelectsInReadingOrder)
{
    PageText page = typeset({ "Über office", "fluffy words" });
    struct Case {
        const char* name;
        QPointF from, to;
        const char* text;
    } cases[] = {
        { "within a word", at(1, 0), at(3, 0), "ber" },
        { "backwards", at(3, 0), at(1, 0), "ber" },
        { "over the line's end", at(5, 0), at(5, 1), "office\nfluffy" },
        { "past the line's end to its last", at(6, 0), QPointF(500, 105), "ffice" },
        { "below the last line to the nearest", at(0, 1), QPointF(72 + 6 * 8 + 3, 400), "fluffy wo" },
        { "left of the text", QPointF(10, 105), at(0, 0), "Ü" },
        { "from one point", at(2, 1), at(2, 1), "u" },
    };
    for (const Case& c : cases) {
        // The end is one past the last character: from column 1 to column 3 of "Über" the range is
        // 1 to 4, which is "ber".
        auto [first, end] = page.range(c.from, c.to);
        EXPECT_EQ(page.text.mid(first, end - first), QString::fromUtf8(c.text)) << c.name;
    }
    // A page without text has no nearest character, so the range has to come back empty rather
    // than point into nothing.
    auto none = PageText().range(at(0, 0), at(3, 0));
    EXPECT_EQ(none.first, none.second);
}

TEST(PageText, HitOverALineEndHasABoxOnEachLine)
{
    PageText page = typeset({ "the office", "again office" });
    // The words differ from the page in case, and their two spaces have to match the single line
    // feed after "office". The hit starts at 4, after "the ".
    QList<qsizetype> hits = page.find(QStringLiteral("OFFICE  again"));
    ASSERT_EQ(hits, QList<qsizetype>({ 4 }));
    // The length is that of the text on the page, 12 characters with one break, and not that of
    // the words typed, which have 13.
    QList<QRectF> boxes = page.boxesOf(hits[0], hits[0] + QStringLiteral("office again").size());
    ASSERT_EQ(boxes.size(), 2);
    // "office" starts at column 4 and is 6 characters wide, so its box is 36pt wide from x 96.
    // "again" starts the next line, 12pt further down, with 5 characters in 30pt.
    EXPECT_EQ(boxes[0], QRectF(72 + 6 * 4, 100, 36, 10));
    EXPECT_EQ(boxes[1], QRectF(72, 112, 30, 10));
    EXPECT_EQ(page.find(QStringLiteral("office")).size(), 2);
    // Spaces alone are no words to look for; otherwise each gap between words would be a hit.
    EXPECT_TRUE(page.find(QStringLiteral("  ")).isEmpty());
    // Case is disregarded beyond ASCII too: "ü" finds the "Ü" at 3.
    EXPECT_EQ(typeset({ "an Über office" }).find(QStringLiteral("üBER")), QList<qsizetype>({ 3 }));
}

TEST(PageText, BoxesKeepTheirPlaceWithinAFractionOfAPoint)
{
    struct Case {
        QRectF box;
        bool empty;
    } cases[] = {
        { QRectF(72.3, 100.61, 5.52, 9.9), false },
        { QRectF(500.01, 8000.2, 0.05, 0.01), false }, // a hairline is still there
        { QRectF(72, 100, 0, 10), true }, { QRectF(20000, 100, 5, 10), true }, // beyond 8191pt: left out
    };
    for (const Case& c : cases) {
        // A Box holds the rectangle only approximately, so the edges are compared with a margin
        // and never for equality.
        PageText::Box box = PageText::Box::of(c.box);
        EXPECT_EQ(box.isEmpty(), c.empty) << c.box.x();
        if (!c.empty) {
            EXPECT_NEAR(box.rect().left(), c.box.left(), 0.125);
            // The bottom of a QRectF is its top plus its height, here 100.61 + 9.9 = 110.51 in the
            // first case; it is given a wider margin than the left edge.
            EXPECT_NEAR(box.rect().bottom(), c.box.bottom(), 0.375);
        }
    }
}

TEST(PageText, InnermostLinkUnderThePoint)
{
    PageText page;
    // The point 15, 15 lies in both rectangles and 50, 50 only in the outer one, so the first
    // lookup has to choose and the second must not insist on the inner link.
    page.links.append({ QRectF(0, 0, 100, 100), {}, QStringLiteral("outer"), {} });
    page.links.append({ QRectF(10, 10, 20, 20), {}, QStringLiteral("inner"), {} });
    ASSERT_TRUE(page.linkAt(QPointF(15, 15)));
    EXPECT_EQ(page.linkAt(QPointF(15, 15))->destination, u"inner");
    EXPECT_EQ(page.linkAt(QPointF(50, 50))->destination, u"outer");
    EXPECT_EQ(page.linkAt(QPointF(150, 50)), nullptr);
}

TEST(PageText, ExternalTargets)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile paper(dir.filePath(QStringLiteral("other paper.pdf")));
    ASSERT_TRUE(paper.open(QIODevice::WriteOnly));
    paper.close();
    QFile program(dir.filePath(QStringLiteral("run.sh")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    // The file exists and is named like the targets that are opened relative to the directory; the
    // permission to execute it is what sets it apart.
    program.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    // This one is empty and is given no permission to execute, so its refusal cannot rest on the
    // permission that run.sh has.
    QFile entry(dir.filePath(QStringLiteral("app.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.close();

    struct Case {
        const char* target;
        QUrl url;
        bool opened;
    } cases[] = {
        { "https://example.org/a?b=c", QUrl(QStringLiteral("https://example.org/a?b=c")), true },
        { "mailto:someone@example.org", QUrl(QStringLiteral("mailto:someone@example.org")), true },
        { "other paper.pdf", QUrl::fromLocalFile(dir.filePath(QStringLiteral("other paper.pdf"))), true },
        { "file:other paper.pdf", QUrl::fromLocalFile(dir.filePath(QStringLiteral("other paper.pdf"))), true },
        { "missing.pdf", QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.pdf"))), false },
        { "run.sh", QUrl::fromLocalFile(dir.filePath(QStringLiteral("run.sh"))), false },
        { "app.desktop", QUrl::fromLocalFile(dir.filePath(QStringLiteral("app.desktop"))), false },
        { "javascript:alert(1)", QUrl(QStringLiteral("javascript:alert(1)")), false },
    };
    for (const Case& c : cases) {
        // A target without a scheme, or with "file:" and a relative name, is taken from the
        // directory given here. The URL is made even for a target that is then refused, so both
        // results are checked for each case.
        QUrl url = externalUrl(QString::fromUtf8(c.target), dir.path());
        EXPECT_EQ(url, c.url) << c.target;
        // An empty refusal means that the URL may be opened; otherwise the string is the reason,
        // which is printed when a case fails.
        EXPECT_EQ(linkRefusal(url).isEmpty(), c.opened) << c.target << ": " << linkRefusal(url).toStdString();
    }
}

// Pages made of lines of text; a page may be held back until it is let go,
// as a slow page would be.
class Pages : public TextReader {
public:
    // Shared between the test and the reader: the reader is handed over to the text, so the test
    // keeps its own pointer to the gate to let the page go later.
    struct Gate {
        std::mutex mutex;
        std::condition_variable open;
        // Pages count from 1, so 0 holds none back. Once the reading has started, this is touched
        // only under the mutex.
        int heldPage = 0;
        void release()
        {
            {
                // The lock ends with the inner block, before the notification, so that the woken
                // thread can take the mutex at once.
                std::lock_guard lock(mutex);
                heldPage = 0;
            }
            open.notify_all();
        }
    };
    Pages(std::vector<PageText> pages, std::shared_ptr<Gate> gate = nullptr)
        : pages_(std::move(pages))
        , gate_(std::move(gate))
    {
    }
    // Called with pages from 1 to the size of the vector; the number is not checked here. Without
    // a gate it returns at once.
    PageText page(int page) override
    {
        if (gate_) {
            std::unique_lock lock(gate_->mutex);
            // The condition is tested before the first wait and after each wake-up, so a release
            // that came earlier is not missed and a spurious wake-up does not let the page
            // through.
            gate_->open.wait(lock, [&] { return gate_->heldPage != page; });
        }
        return pages_[size_t(page - 1)];
    }

private:
    std::vector<PageText> pages_;
    std::shared_ptr<Gate> gate_;
};

// One application serves all the tests of the suite: the pages read on the other thread are
// announced through its events, and the clipboard needs a QGuiApplication.
class Reading : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so
        // these must outlast this function.
        static int argc = 1;
        static char name[] = "test_dvipm_pagetext";
        static char* argv[] = { name, nullptr };
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    // The application ends here, while the suite is being torn down, and not among the static
    // objects destroyed at the program's exit.
    static void TearDownTestSuite() { app_.reset(); }

    // Runs the Qt events until each page is there, for ten seconds at most. Tests call it first
    // when they need a result that depends on all the pages.
    bool readAll(const DocumentText& text)
    {
        return support::waitUntil(
            [&] {
                // A page not read yet is null, so one of them is enough to go on waiting.
                for (int page = 1; page <= text.pageCount(); ++page)
                    if (!text.page(page))
                        return false;
                return true;
            },
            std::chrono::seconds(10), support::runQtEvents);
    }

    static std::unique_ptr<QGuiApplication> app_;
};

std::unique_ptr<QGuiApplication> Reading::app_;

TEST_F(Reading, FindStepsThroughPagesAndWraps)
{
    DocumentText text;
    // "word" stands at 2 in page 1's first line and at 20 in its second, which starts at 12 with
    // "and the " before the word; on page 3 it is at 5. Page 2 has none and has to be passed over.
    text.read(std::make_unique<Pages>(std::vector<PageText> {
                  typeset({ "a word here", "and the word there" }), typeset({ "nothing" }), typeset({ "last word" }) }),
        3, 1);
    ASSERT_TRUE(readAll(text));
    Find find(text);
    using State = Find::Step::State;
    struct Step {
        bool backward;
        int page;
        qsizetype at;
        bool wrapped;
    };
    // From the top of page 1: each hit in turn, round past the end and back.
    Find::Step first = find.setWords(QStringLiteral(" Word "), { 1, QPointF(0, 0) });
    ASSERT_EQ(first.state, State::found);
    // The spaces around the words do not count: the hit is 4 characters long, not 6.
    EXPECT_EQ(first.hit, (Find::Hit { 1, 2, 4 }));
    // Each step goes on from the hit before it. The last two go backward: from the first hit of
    // all round to the last one, then on to page 1's second.
    const Step steps[] = {
        { false, 1, 20, false },
        { false, 3, 5, false },
        { false, 1, 2, true },
        { true, 3, 5, true },
        { true, 1, 20, false },
    };
    DocumentPlace view { 1, QPointF(0, 0) };
    for (const Step& s : steps) {
        Find::Step step = find.next(view, s.backward);
        ASSERT_EQ(step.state, State::found);
        EXPECT_EQ(step.hit.page, s.page);
        EXPECT_EQ(step.hit.at, s.at);
        EXPECT_EQ(step.wrapped, s.wrapped);
        // Only the page follows the hit; the point stays at the top. The step from 2 to 20 on page
        // 1 therefore depends on the current hit, as the view alone would give 2 again.
        view.page = step.hit.page;
    }
    // From the place in view on page 1, below its first line: the hit on
    // its second line; from page 2, the one on page 3; back from page 2, the
    // last one on page 1.
    find.forget();
    // After forget() the words are still there but the current hit is not, so the place in view
    // decides. The first line ends at y 110 and the second starts at 112: 111 leaves out the hit
    // at 2.
    EXPECT_EQ(find.next({ 1, QPointF(0, 111) }).hit, (Find::Hit { 1, 20, 4 }));
    EXPECT_EQ(find.next({ 2, QPointF(0, 0) }).hit, (Find::Hit { 3, 5, 4 }));
    EXPECT_EQ(find.next({ 2, QPointF(0, 0) }, true).hit, (Find::Hit { 1, 20, 4 }));
    // The current hit is the one at 20, column 8 of the second line. hitBoxes() has both hits of
    // the page, the current one among them.
    EXPECT_EQ(find.currentBoxes(1), QList<QRectF>({ QRectF(72 + 6 * 8, 112, 24, 10) }));
    EXPECT_EQ(find.hitBoxes(1).size(), 2);
    EXPECT_TRUE(find.currentBoxes(3).isEmpty());

    // Typing on from the hit on page 1's second line keeps to it while it
    // matches, though the place in view is above it.
    find.forget();
    // The "w" of the second line becomes the current hit, as the view starts below the first line.
    ASSERT_EQ(find.setWords(QStringLiteral("w"), { 1, QPointF(0, 111) }).hit, (Find::Hit { 1, 20, 1 }));
    // From the top of the page a new search would give the hit at 2. The hit stays at 20 and only
    // grows, from 1 character to 4 and then to 6.
    EXPECT_EQ(find.setWords(QStringLiteral("word"), { 1, QPointF(0, 0) }).hit, (Find::Hit { 1, 20, 4 }));
    EXPECT_EQ(find.setWords(QStringLiteral("word t"), { 1, QPointF(0, 0) }).hit, (Find::Hit { 1, 20, 6 }));
    EXPECT_EQ(find.setWords(QStringLiteral("absent"), view).state, State::notFound);
    // Words that are not found leave no current hit behind.
    EXPECT_FALSE(find.current());
    EXPECT_EQ(find.setWords(QString(), view).state, State::notFound);
}

TEST_F(Reading, FindWaitsForAPageNotReadYet)
{
    auto gate = std::make_shared<Pages::Gate>();
    // Set before the reading starts, while no other thread knows the gate, so it needs no lock.
    gate->heldPage = 2;
    DocumentText text;
    QSignalSpy read(&text, &DocumentText::pageRead);
    text.read(
        std::make_unique<Pages>(
            std::vector<PageText> { typeset({ "one" }), typeset({ "two word" }), typeset({ "word three" }) }, gate),
        3, 1);
    ASSERT_TRUE(support::waitUntil([&] { return text.page(1); }, std::chrono::seconds(10), support::runQtEvents));
    Find find(text);
    // Page 1 has no hit and page 2 is not known yet. The search must not pass over page 2, so it
    // waits and gives no answer.
    EXPECT_EQ(find.setWords(QStringLiteral("word"), { 1, QPointF() }).state, Find::Step::State::waiting);
    EXPECT_FALSE(find.pageRead());
    // Must come before readAll(), which would otherwise wait for page 2 until its time is up.
    gate->release();
    ASSERT_TRUE(readAll(text));
    // The waiting search is taken up again from where it stopped: "two word" on page 2 has the hit
    // at 4, ahead of the one on page 3.
    std::optional<Find::Step> step = find.pageRead();
    ASSERT_TRUE(step);
    EXPECT_EQ(step->hit, (Find::Hit { 2, 4, 4 }));
    // The search has had its answer, so a further call has nothing to take up.
    EXPECT_FALSE(find.pageRead());
}

TEST_F(Reading, NamedDestinationOnAPageReadLater)
{
    PageText from = typeset({ "see there" });
    from.links.append({ QRectF(72, 100, 54, 10), {}, QStringLiteral("section.3"), {} });
    from.links.append({ QRectF(72, 100, 54, 10), {}, QStringLiteral("nowhere"), {} });
    PageText there = typeset({ "there" });
    there.destinations.append({ QStringLiteral("section.3"), QPointF(72, 90) });
    PageText again = typeset({ "again" });
    // The same name a second time, on the page that is read first: the name must go to the lowest
    // page that has it, not to the first one read.
    again.destinations.append({ QStringLiteral("section.3"), QPointF(0, 0) });
    DocumentText text;
    // Read from page 3 on: the name's first place is still page 2's.
    text.read(std::make_unique<Pages>(std::vector<PageText> { from, there, again }), 3, 3);
    ASSERT_TRUE(readAll(text));
    EXPECT_EQ(text.target(text.page(1)->links[0]), (DocumentPlace { 2, QPointF(72, 90) }));
    // A name that no page has gives no place, even with all pages read.
    EXPECT_FALSE(text.target(text.page(1)->links[1]));

    // A new version lets the old text go.
    text.read(std::make_unique<Pages>(std::vector<PageText> { typeset({ "new" }) }), 1, 1);
    // The new page count holds at once, before the new page is read, and the old version's names
    // no longer lead anywhere.
    EXPECT_EQ(text.pageCount(), 1);
    EXPECT_FALSE(text.target(from.links[0]));
    ASSERT_TRUE(readAll(text));
    EXPECT_EQ(text.page(1)->text, u"new");
}

TEST_F(Reading, ToolsFollowLinksAndGoBack)
{
    PageText first = typeset({ "see there and the site", "and evil" });
    // The link covers "see there", columns 0 to 8. The next starts at column 14 with "the site",
    // and the third covers "evil", columns 4 to 7 of the second line.
    first.links.append({ QRectF(72, 100, 54, 10), {}, QStringLiteral("section.3"), {} });
    first.links.append({ QRectF(72 + 6 * 14, 100, 48, 10), {}, {}, QUrl(QStringLiteral("https://example.org")) });
    first.links.append({ QRectF(72 + 6 * 4, 112, 24, 10), {}, {}, QUrl(QStringLiteral("javascript:alert(1)")) });
    PageText third = typeset({ "there" });
    third.destinations.append({ QStringLiteral("section.3"), QPointF(72, 90) });
    TextTools tools;
    tools.read(std::make_unique<Pages>(std::vector<PageText> { first, typeset({ "two" }), third }), 3, 1);
    ASSERT_TRUE(readAll(tools.text()));
    QSignalSpy shown(&tools, &TextTools::goTo);
    QSignalSpy said(&tools, &TextTools::message);
    QSignalSpy over(&tools, &TextTools::overLink);
    UrlRecorder desktop;

    tools.hover(1, at(1, 0));
    tools.hover(1, at(2, 0));
    tools.hover(1, at(1, 1));
    // Three moves but two signals: the second move stays within the same link, and the third
    // leaves it for a place without one.
    ASSERT_EQ(over.size(), 2);
    EXPECT_TRUE(over[0][0].toBool());
    EXPECT_FALSE(over[1][0].toBool());

    // A drag that ends on a link selects; it does not follow the link.
    tools.release(1, at(1, 0), true, { 1, QPointF(0, 40) });
    EXPECT_TRUE(shown.isEmpty());
    // The last argument is the place in view at the click, which is where Back has to return to,
    // not the point clicked.
    tools.release(1, at(1, 0), false, { 1, QPointF(0, 40) });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0][0].toInt(), 3);
    EXPECT_EQ(shown[0][1].toPointF(), QPointF(72, 90));
    EXPECT_TRUE(tools.canGoBack());
    EXPECT_TRUE(tools.back());
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1][0].toInt(), 1);
    EXPECT_EQ(shown[1][1].toPointF(), QPointF(0, 40));
    // Going back uses up the place and does not record a new one, so a second Back has nowhere to
    // go.
    EXPECT_FALSE(tools.canGoBack());
    EXPECT_FALSE(tools.back());

    tools.release(1, at(15, 0), false, { 1, QPointF() });
    EXPECT_EQ(desktop.opened, QList<QUrl>({ QUrl(QStringLiteral("https://example.org")) }));
    tools.release(1, at(5, 1), false, { 1, QPointF() });
    EXPECT_EQ(desktop.opened.size(), 1) << "javascript is no URL the desktop is given";
    // One message, for the refused link only; the links followed before it gave none. Neither
    // external link has left a place to go back to.
    ASSERT_EQ(said.size(), 1);
    EXPECT_FALSE(tools.canGoBack());
}

TEST_F(Reading, ToolsCopyTheSelection)
{
    TextTools tools;
    tools.read(std::make_unique<Pages>(std::vector<PageText> { typeset({ "Über office", "fluffy words" }) }), 1, 1);
    ASSERT_TRUE(readAll(tools.text()));
    // A known text on the clipboard shows that copying without a selection fails and also leaves
    // the clipboard as it was.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_FALSE(tools.copy());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"before");

    QSignalSpy marks(&tools, &TextTools::marksChanged);
    tools.drag(1, at(0, 0), at(5, 1));
    tools.release(1, at(5, 1), true, { 1, QPointF() });
    // One for each line: the space in "Über office" has no box, but it does not split the line's
    // mark in two.
    EXPECT_EQ(tools.selection(1).size(), 2);
    EXPECT_FALSE(marks.isEmpty());
    EXPECT_TRUE(tools.copy());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Über office\nfluffy"));
    // A click elsewhere lets the selection go.
    tools.release(1, at(3, 1), false, { 1, QPointF() });
    // The click, a release without a drag, is on no link, and the marks go together with what
    // copy() would take.
    EXPECT_TRUE(tools.selection(1).isEmpty());
    EXPECT_FALSE(tools.copy());
}

} // namespace
