// SPDX-License-Identifier: GPL-2.0-or-later
#include "pdfsource.h"

#include "pdffile.h"

#include <poppler-qt6.h>

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

// PDF's points are 1/72 inch, TeX's 1/72.27.
constexpr double texPointsPerPoint = 72.27 / 72;

// poppler hands its abort callback nothing but a QVariant, so the flag travels as its address in a
// quintptr. The atomic must outlive the drawing; run() passes the one in Shared, which the
// destructor frees only after joining the thread.
bool shouldAbort(const QVariant& flag)
{
    return reinterpret_cast<const std::atomic_bool*>(flag.value<quintptr>())->load();
}

// poppler tells of every flaw it mends on standard error, again on each
// reload; what matters to the user is said in the window.
void quiet(const QString&, const QVariant&) { }

// poppler's reading of the pages: a document of its own, as one is not to
// be used on two threads at once.
class PdfTextReader : public TextReader {
public:
    // Only keeps the bytes; poppler parses them at the first page(), on whichever thread calls
    // that.
    PdfTextReader(const QByteArray& bytes, QString directory)
        : bytes_(bytes)
        , directory_(std::move(directory))
    {
    }

    // Turns poppler's words and links into a PageText in TeX points. A page or document that
    // cannot be read gives an empty PageText rather than an error.
    PageText page(int number) override
    {
        PageText out;
        if (!document_)
            document_ = Poppler::Document::loadFromData(bytes_);
        std::unique_ptr<Poppler::Page> page = document_ ? document_->page(number - 1) : nullptr;
        if (!page)
            return out;
        auto scaled = [](QRectF box) {
            return QRectF(box.topLeft() * texPointsPerPoint, box.bottomRight() * texPointsPerPoint);
        };
        // Words on one line are chained; a blank where poppler saw one.
        const Poppler::TextBox* previous = nullptr;
        for (const std::unique_ptr<Poppler::TextBox>& word : page->textList()) {
            // A word that is not the one chained after the previous starts a new line. The blank
            // is asked for only within a chain, so a line's end gets one break, not two.
            if (previous && previous->nextWord() != word.get())
                out.appendBreak(u'\n');
            else if (previous && previous->hasSpaceAfter())
                out.appendBreak(u' ');
            QString text = word->text();
            for (int i = 0; i < text.size(); ++i) {
                QRectF box = word->charBoundingBox(i);
                // A character without a box of its own takes the whole word's.
                out.append(text.mid(i, 1), scaled(box.isEmpty() ? word->boundingBox() : box));
            }
            previous = word.get();
        }
        QSizeF size = page->pageSizeF() * texPointsPerPoint;
        for (const std::unique_ptr<Poppler::Link>& link : page->links()) {
            // The link's area is in fractions of the page, so it is multiplied by the size: 0.5
            // across a page 614.3 points wide is 307.15. Top and bottom may come swapped, hence
            // normalized().
            QRectF area = link->linkArea();
            PageText::Link shown;
            shown.box = QRectF(QPointF(area.left() * size.width(), area.top() * size.height()),
                QPointF(area.right() * size.width(), area.bottom() * size.height()))
                            .normalized();
            switch (link->linkType()) {
            case Poppler::Link::Goto: {
                auto* go = static_cast<Poppler::LinkGoto*>(link.get());
                if (go->isExternal()) {
                    shown.url = externalUrl(go->fileName(), directory_);
                    break;
                }
                Poppler::LinkDestination destination = go->destination();
                std::unique_ptr<Poppler::Page> target
                    = destination.pageNumber() >= 1 ? document_->page(destination.pageNumber() - 1) : nullptr;
                // Inside the switch, continue goes on with the next link, dropping this one, while
                // break leads to the append below.
                if (!target)
                    continue;
                QSizeF targetSize = target->pageSizeF() * texPointsPerPoint;
                // A coordinate the destination leaves unchanged becomes 0, the page's left or top
                // edge. The others are fractions of the target page, whose size may differ from
                // this page's.
                shown.place = DocumentPlace { destination.pageNumber(),
                    QPointF(destination.isChangeLeft() ? destination.left() * targetSize.width() : 0,
                        destination.isChangeTop() ? destination.top() * targetSize.height() : 0) };
                break;
            }
            case Poppler::Link::Browse:
                shown.url = externalUrl(static_cast<Poppler::LinkBrowse*>(link.get())->url(), directory_);
                break;
            case Poppler::Link::Execute:
                shown.url = externalUrl(static_cast<Poppler::LinkExecute*>(link.get())->fileName(), directory_);
                break;
            default:
                continue;
            }
            out.links.append(shown);
        }
        return out;
    }

private:
    QByteArray bytes_;
    QString directory_;
    std::unique_ptr<Poppler::Document> document_;
};

} // namespace

// What the window's thread and the drawing thread share, under the mutex.
struct PdfSource::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool quit = false;
    // Shared ownership lets load() put a new document here while run() still draws from the old
    // one.
    std::shared_ptr<Poppler::Document> document;
    int version = 0;
    QList<int> wanted;
    double dpi = 0;
    // Pages drawn, on their way to the window's thread.
    std::deque<Drawn> done;
    // The page being drawn, 0 when none is, and for what.
    int drawing = 0;
    int drawingVersion = 0;
    double drawingDpi = 0;
    // Read while drawing, without the mutex.
    std::atomic_bool abort = false;
};

PdfSource::PdfSource(QObject* parent)
    : PageSource(parent)
    , shared_(std::make_unique<Shared>())
{
    // The error function is poppler's for the whole process, so one call serves every PdfSource.
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction(quiet, {}); });
    // Started last, since run() locks the mutex in shared_ at once.
    worker_ = std::thread([this] { run(); });
}

// quit is set under the mutex so that the thread cannot miss it between testing its condition and
// going to sleep; abort cuts short a page being drawn. The join must come before the members that
// run() uses are destroyed.
PdfSource::~PdfSource()
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->quit = true;
        shared_->abort = true;
    }
    shared_->wake.notify_one();
    worker_.join();
}

// Returns an empty string on success, else the message to show. Every check comes before the first
// member is changed, so after a failed load the previous document stays in use, with its sizes and
// drawn pages.
QString PdfSource::load(const QByteArray& bytes, const QString& path)
{
    QString name = QFileInfo(path).fileName();
    switch (PdfFile::check(bytes)) {
    case PdfFile::State::good:
        break;
    case PdfFile::State::empty:
    case PdfFile::State::incomplete:
        return tr("%1 is incomplete: TeX may still be writing it.").arg(name);
    case PdfFile::State::notPdf:
        return tr("%1 is not a PDF file.").arg(name);
    case PdfFile::State::damaged:
        return tr("%1 is damaged.").arg(name);
    }
    std::shared_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    if (!document)
        return tr("%1 is damaged.").arg(name);
    if (document->isLocked())
        return tr("%1 is locked with a password.").arg(name);
    int pages = document->numPages();
    if (pages <= 0)
        return tr("%1 has no pages.").arg(name);
    QList<QSizeF> sizes;
    sizes.reserve(pages);
    // Opens every page once, so that pageSize() can answer later from sizes_ without touching the
    // document, which the drawing thread uses.
    for (int i = 0; i < pages; ++i) {
        std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page)
            return tr("%1 is damaged: page %2 cannot be read.").arg(name).arg(i + 1);
        QSizeF size = page->pageSizeF() * texPointsPerPoint;
        // Written as a negation so that a NaN size is refused as well.
        if (!(size.width() > 0 && size.height() > 0))
            return tr("%1 is damaged: page %2 has no size.").arg(name).arg(i + 1);
        sizes << size;
    }
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);

    sizes_ = sizes;
    bytes_ = bytes;
    directory_ = QFileInfo(path).absolutePath();
    failed_.clear();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->document = std::move(document);
        // The new version number marks whatever was drawn before as stale. Pages wanted and pages
        // done belong to the old document, so both lists are emptied; nothing is drawn until
        // want() is called again.
        shared_->version = ++version_;
        shared_->wanted.clear();
        shared_->done.clear();
        if (shared_->drawing)
            shared_->abort = true;
    }
    return {};
}

std::unique_ptr<TextReader> PdfSource::textReader() const
{
    if (bytes_.isEmpty())
        return nullptr;
    return std::make_unique<PdfTextReader>(bytes_, directory_);
}

QSizeF PdfSource::pageSize(int page) const
{
    return page >= 1 && page <= sizes_.size() ? sizes_[page - 1] : QSizeF();
}

void PdfSource::want(const QList<int>& pages, double dpi)
{
    // A page that failed at one resolution may succeed at another, so the failures are forgotten
    // when it changes.
    if (dpi != dpi_)
        failed_.clear();
    dpi_ = dpi;
    {
        std::lock_guard lock(shared_->mutex);
        // Pages drawn but not yet fetched by takeDrawn() count as served; without this they would
        // be drawn twice.
        auto waiting = [&](int page) {
            return std::any_of(shared_->done.begin(), shared_->done.end(), [&](const Drawn& drawn) {
                return drawn.page == page && drawn.version == version_ && drawn.dpi == dpi;
            });
        };
        QList<int> wanted;
        for (int page : pages)
            if (page >= 1 && page <= pageCount() && !failed_.contains(page) && !waiting(page) && !wanted.contains(page))
                wanted << page;
        // The page being drawn goes on while it is what is most wanted.
        bool drawingFirst = shared_->drawing && shared_->drawingVersion == version_ && shared_->drawingDpi == dpi
            && !wanted.isEmpty() && wanted.first() == shared_->drawing;
        if (drawingFirst)
            wanted.removeFirst();
        else if (shared_->drawing)
            shared_->abort = true;
        // Replaces the list rather than adding to it: a page waiting from an earlier call and not
        // named in this one is no longer drawn.
        shared_->wanted = wanted;
        shared_->dpi = dpi;
    }
    shared_->wake.notify_one();
}

// The drawing thread: one page at a time, the first wanted. What it draws
// goes to the window's thread through the shared queue; the event posted
// only wakes that thread.
void PdfSource::run()
{
    // The mutex is held throughout except while drawing, so that want() and load() never wait for
    // a page to finish.
    std::unique_lock lock(shared_->mutex);
    for (;;) {
        shared_->wake.wait(lock, [this] { return shared_->quit || !shared_->wanted.isEmpty(); });
        if (shared_->quit)
            return;
        // Page, version and resolution are copied together under the mutex; the shared ones may
        // change as soon as it is released.
        Drawn drawn { shared_->wanted.takeFirst(), shared_->version, shared_->dpi, {} };
        std::shared_ptr<Poppler::Document> document = shared_->document;
        shared_->drawing = drawn.page;
        shared_->drawingVersion = drawn.version;
        shared_->drawingDpi = drawn.dpi;
        // Cleared under the mutex, together with taking the page: a request to stop the last page
        // cannot stop this one, and one made from now on is meant for this one.
        shared_->abort = false;
        lock.unlock();

        if (std::unique_ptr<Poppler::Page> page = document->page(drawn.page - 1)) {
            // Only the drawing uses the bounded resolution. drawn.dpi keeps the one asked for,
            // which want() and takeDrawn() compare; otherwise a page too large would be discarded
            // as stale.
            double dpi = boundedDpi(page->pageSizeF() * texPointsPerPoint, drawn.dpi);
            drawn.image = page->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr,
                shouldAbort, QVariant::fromValue(reinterpret_cast<quintptr>(&shared_->abort)));
        }
        // Let go before locking: if load() has replaced the document, this may be the last
        // reference, and freeing it would keep the mutex held.
        document.reset();

        lock.lock();
        shared_->drawing = 0;
        // A page given up is dropped here, before its image is looked at, so that an interrupted
        // drawing is not reported as a failure.
        if (shared_->abort || shared_->quit)
            continue;
        shared_->done.push_back(std::move(drawn));
        // One event is enough for whatever is queued: if three pages finish before the window's
        // thread gets to it, only the first posts, and takeDrawn() fetches all three.
        if (shared_->done.size() == 1)
            QMetaObject::invokeMethod(this, "takeDrawn", Qt::QueuedConnection);
    }
}

void PdfSource::takeDrawn()
{
    std::deque<Drawn> done;
    {
        std::lock_guard lock(shared_->mutex);
        // Swapping empties the queue in one step, and the signals below are emitted without the
        // mutex, so a slot may call want(), which locks it.
        done.swap(shared_->done);
    }
    for (const Drawn& drawn : done) {
        // Checked for each page, as the resolution may have changed since it was drawn, or a slot
        // may change it during this loop.
        if (drawn.version != version_ || drawn.dpi != dpi_)
            continue;
        if (drawn.image.isNull()) {
            // Remembered so that want() passes over the page instead of failing on it again at
            // each call.
            failed_.insert(drawn.page);
            emit failed(drawn.page, tr("poppler could not draw page %1: it is damaged or too large.").arg(drawn.page),
                Failure::notDrawn);
        } else {
            // this-> is needed because the loop's variable hides the signal of the same name.
            emit this->drawn(drawn.page, drawn.image, true);
        }
    }
}
