// SPDX-License-Identifier: GPL-2.0-or-later
#include "pagetext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>

// Turns a page's characters into three parallel lists (text, folded, boxes), so that one index
// means the same character in each: find() gives indexes, boxesOf() turns them into rectangles,
// and characterNear() and range() lead back from points. DocumentText fills such pages off the
// window's thread: read() queues page numbers under a new version, run() takes them one by one on
// the worker, and takeRead() stores the results on the object's own thread. The version number
// drops pages that finish after a newer read(). An external link's target becomes a URL in
// externalUrl(), and linkRefusal() then judges that URL.
PageText::Box PageText::Box::of(QRectF rect)
{
    // Clamped while still a double, since converting a value outside qint16's range is undefined.
    // An edge at 10.1pt gives 40.4, is kept as 40 and comes back from rect() as 10.0pt.
    auto quarters = [](double points) { return qint16(std::clamp(std::round(points * 4), -32767.0, 32767.0)); };
    Box box { quarters(rect.left()), quarters(rect.top()), quarters(rect.right()), quarters(rect.bottom()) };
    // A box of a character stays one, however narrow.
    if (rect.width() > 0 && box.right == box.left && box.right < 32767)
        ++box.right;
    // An edge at 32767 cannot move on without overflowing, so a box there stays empty. One with no
    // height to begin with stays empty too, and lookups by place skip it.
    if (rect.height() > 0 && box.bottom == box.top && box.bottom < 32767)
        ++box.bottom;
    return box;
}

void PageText::append(const QString& characters, QRectF box)
{
    // A ligature's characters share one box: three characters give three equal entries, which
    // keeps the lists the same length.
    Box shown = Box::of(box);
    for (qsizetype i = 0; i < characters.size(); ++i) {
        text.append(characters[i]);
        // Folded one by one, each stays one: the places in both are the same.
        folded.append(characters[i].toCaseFolded());
        boxes.append(shown);
    }
}

void PageText::appendBreak(QChar blankOrLineFeed)
{
    text.append(blankOrLineFeed);
    folded.append(u' ');
    boxes.append(Box());
}

QList<qsizetype> PageText::find(const QString& words) const
{
    QList<qsizetype> hits;
    QString needle = words.simplified();
    for (QChar& c : needle)
        c = c.toCaseFolded();
    // An empty needle would match everywhere and move the search on by nothing, so the loop below
    // would not end.
    if (needle.isEmpty())
        return hits;
    // Hits do not overlap: "aa" in "aaaa" is found at 0 and 2.
    for (qsizetype at = 0; (at = folded.indexOf(needle, at)) >= 0; at += needle.size())
        hits.append(at);
    return hits;
}

QList<QRectF> PageText::boxesOf(qsizetype first, qsizetype end) const
{
    QList<QRectF> runs;
    first = std::max<qsizetype>(first, 0);
    end = std::min(end, boxes.size());
    for (qsizetype i = first; i < end; ++i) {
        const Box& box = boxes[i];
        if (box.isEmpty())
            continue;
        // Blanks have no box and are passed over, but uniting the boxes on either side covers the
        // gap. A run from 100 to 110 in height takes in a box from 98 to 109 further right; one
        // whose top is at 112 starts a new run.
        QRectF rect = box.rect();
        // Along the line: beside the run so far and level with it.
        if (!runs.isEmpty() && rect.top() < runs.last().bottom() && rect.bottom() > runs.last().top()
            && rect.left() >= runs.last().left())
            runs.last() = runs.last().united(rect);
        else
            runs.append(rect);
    }
    return runs;
}

qsizetype PageText::characterNear(QPointF point) const
{
    qsizetype best = -1;
    // Height decides before distance along the line. A character level with the point but 250pt to
    // the side wins over one straight above it whose bottom is 2pt too high; on a tie the earlier
    // one stays.
    double bestAcross = std::numeric_limits<double>::max(), bestAlong = bestAcross;
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const Box& box = boxes[i];
        if (box.isEmpty())
            continue;
        QRectF rect = box.rect();
        double across = std::max({ 0.0, rect.top() - point.y(), point.y() - rect.bottom() });
        double along = std::max({ 0.0, rect.left() - point.x(), point.x() - rect.right() });
        if (across < bestAcross || (across == bestAcross && along < bestAlong)) {
            best = i;
            bestAcross = across;
            bestAlong = along;
        }
    }
    return best;
}

std::pair<qsizetype, qsizetype> PageText::range(QPointF from, QPointF to) const
{
    qsizetype first = characterNear(from), last = characterNear(to);
    // Whether there is a character to find does not depend on the point, so when first is found
    // last is as well.
    if (first < 0)
        return { 0, 0 };
    if (first > last)
        std::swap(first, last);
    // The end is one past the last character: a drag back from character 12 to 5 gives 5 and 13.
    return { first, last + 1 };
}

qsizetype PageText::firstBelow(double y) const
{
    for (qsizetype i = 0; i < boxes.size(); ++i)
        if (!boxes[i].isEmpty() && boxes[i].rect().bottom() > y)
            return i;
    return text.size();
}

const PageText::Link* PageText::linkAt(QPointF point) const
{
    const Link* found = nullptr;
    for (const Link& link : links)
        if (link.box.contains(point)
            && (!found || link.box.width() * link.box.height() < found->box.width() * found->box.height()))
            found = &link;
    return found;
}

QUrl externalUrl(const QString& target, const QString& directory)
{
    QUrl url(target);
    bool file = url.scheme().isEmpty() || url.isLocalFile();
    if (!file)
        return url;
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    // An absolute path stays as it is and a relative one is put under directory. fromLocalFile()
    // takes a "#" as part of the name, so the fragment is carried over separately.
    QUrl local = QUrl::fromLocalFile(QDir(directory).absoluteFilePath(path));
    local.setFragment(url.fragment());
    return local;
}

QString linkRefusal(const QUrl& url)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("PageText", text); };
    QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isEmpty())
        return tr("The link leads nowhere dvipm can open.");
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto")
        return {};
    if (!url.isLocalFile())
        return tr("The link leads to %1, which dvipm does not open.").arg(url.toDisplayString());
    QFileInfo file(url.toLocalFile());
    if (!file.isFile())
        return tr("The link leads to %1, which does not exist.").arg(file.filePath());
    // A desktop entry can start a program without having execute permission itself, so its suffix
    // is tested as well.
    if (file.isExecutable() || file.suffix().compare(QStringLiteral("desktop"), Qt::CaseInsensitive) == 0)
        return tr("The link leads to the program %1, which dvipm does not start.").arg(file.filePath());
    return {};
}

// What the window's thread and the reading thread share, under the mutex.
struct DocumentText::Shared {
    struct Read {
        int version = 0;
        int page = 0;
        std::unique_ptr<PageText> text;
    };
    std::mutex mutex;
    std::condition_variable wake;
    bool quit = false;
    // Shared, so that the worker's copy keeps a reader alive through a page when read() puts
    // another in its place.
    std::shared_ptr<TextReader> reader;
    int version = 0;
    std::deque<int> pages; // still to read
    std::deque<Read> done;
};

DocumentText::DocumentText(QObject* parent)
    : QObject(parent)
    , shared_(std::make_unique<Shared>())
{
    worker_ = std::thread([this] { run(); });
}

DocumentText::~DocumentText()
{
    {
        // The flag is set under the mutex so that the worker cannot miss it between its test and
        // its wait. join() then waits for a page being read to finish.
        std::lock_guard lock(shared_->mutex);
        shared_->quit = true;
    }
    shared_->wake.notify_one();
    worker_.join();
}

void DocumentText::read(std::unique_ptr<TextReader> reader, int pages, int first)
{
    // With no pages queued the worker never reaches for the null reader.
    if (!reader)
        pages = 0;
    pages_.clear();
    pages_.resize(size_t(std::max(pages, 0)));
    destinations_.clear();
    first = std::clamp(first, 1, std::max(pages, 1));
    {
        std::lock_guard lock(shared_->mutex);
        shared_->reader = std::move(reader);
        shared_->version = ++version_;
        shared_->pages.clear();
        // Five pages with first at 3 are queued as 3, 4, 5, 1, 2.
        for (int page = first; page <= pages; ++page)
            shared_->pages.push_back(page);
        for (int page = 1; page < first; ++page)
            shared_->pages.push_back(page);
        shared_->done.clear();
    }
    shared_->wake.notify_one();
}

const PageText* DocumentText::page(int page) const
{
    return page >= 1 && page <= pageCount() ? pages_[size_t(page - 1)].get() : nullptr;
}

std::optional<DocumentPlace> DocumentText::target(const PageText::Link& link) const
{
    if (link.place)
        return link.place;
    if (link.destination.isEmpty())
        return std::nullopt;
    auto it = destinations_.constFind(link.destination);
    return it == destinations_.constEnd() ? std::nullopt : std::optional(*it);
}

// The reading thread: one page at a time, in the order asked. What it reads
// goes to the window's thread through the shared queue; the call queued
// there only wakes that thread.
void DocumentText::run()
{
    std::unique_lock lock(shared_->mutex);
    for (;;) {
        shared_->wake.wait(lock, [this] { return shared_->quit || !shared_->pages.empty(); });
        if (shared_->quit)
            return;
        int page = shared_->pages.front();
        shared_->pages.pop_front();
        std::shared_ptr<TextReader> reader = shared_->reader;
        int version = shared_->version;
        lock.unlock();

        // Read without the mutex, so that read() and takeRead() need not wait for a slow page.
        auto text = std::make_unique<PageText>(reader->page(page));
        reader.reset();

        lock.lock();
        if (version != shared_->version)
            continue;
        shared_->done.push_back({ version, page, std::move(text) });
        // One queued call empties the whole queue, so another is needed only when the queue goes
        // from empty to one entry.
        if (shared_->done.size() == 1)
            QMetaObject::invokeMethod(this, "takeRead", Qt::QueuedConnection);
    }
}

void DocumentText::takeRead()
{
    std::deque<Shared::Read> done;
    {
        std::lock_guard lock(shared_->mutex);
        // Swapped out so that pageRead() is emitted without the mutex: a slot may call read(),
        // which locks it. The version test below then drops the rest of this batch.
        done.swap(shared_->done);
    }
    for (Shared::Read& read : done) {
        if (read.version != version_ || read.page < 1 || read.page > pageCount())
            continue;
        // A name given twice names its first place, as in a PDF file.
        for (const auto& [name, at] : read.text->destinations) {
            // Pages need not arrive in order: a name read on page 4 moves to page 2 when that
            // comes later, while a repeat on the same page changes nothing.
            auto it = destinations_.find(name);
            if (it == destinations_.end() || it->page > read.page)
                destinations_.insert(name, { read.page, at });
        }
        pages_[size_t(read.page - 1)] = std::move(read.text);
        emit pageRead(read.page);
    }
}
