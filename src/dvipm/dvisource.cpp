// SPDX-License-Identifier: GPL-2.0-or-later
#include "dvisource.h"

#include "dvifile.h"
#include "instancedir.h"
#include "papersize.h"

#include "dvitext.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// A page no longer wanted that has been drawn for this long is given up at
// once; one started just now may finish first, which is cheaper than a new
// dvipng.
constexpr int giveUpMs = 50;

// One for the process: each font's metrics are looked up once.
dvitext::FontMetrics& fontMetrics()
{
    static dvitext::FontMetrics metrics;
    return metrics;
}

// dvipm's own reading of the pages, in big points: TeX points here.
class DviTextReader : public TextReader {
public:
    // The file's pages are found here, on the window's thread: the reading
    // thread only reads them.
    DviTextReader(const QByteArray& bytes, QString directory)
        : text_(bytes, fontMetrics())
        , directory_(std::move(directory))
    {
    }

    // Copies what DviText read into a PageText, one UTF-16 unit at a time. Units that share a
    // glyph index get the same box.
    PageText page(int page) override
    {
        // An inch is 72 big points but 72.27 TeX points, so a box edge at 720 comes out at 722.7.
        // Text, links and destinations need the same factor to stay aligned with each other.
        constexpr double scale = 72.27 / 72;
        auto scaled = [](QRectF box) { return QRectF(box.topLeft() * scale, box.bottomRight() * scale); };
        dvitext::PageText read = text_.page(page);
        PageText out;
        out.text.reserve(read.text.size());
        out.boxes.reserve(read.text.size());
        for (qsizetype i = 0; i < read.text.size(); ++i) {
            // A unit with no entry in glyphOf counts as -1 too, and becomes a break without a box
            // rather than an index into glyphs.
            int glyph = read.glyphOf.value(i, -1);
            if (glyph < 0)
                out.appendBreak(read.text[i]);
            else
                out.append(read.text.mid(i, 1), scaled(read.glyphs[glyph].box));
        }
        for (const dvitext::Link& link : read.links) {
            PageText::Link shown;
            shown.box = scaled(link.box);
            // An external target is resolved with the document's directory. An internal one stays
            // a bare name, in the same form as the destination names below.
            if (link.external)
                shown.url = externalUrl(link.target, directory_);
            else
                shown.destination = link.target;
            out.links.append(shown);
        }
        for (const dvitext::Destination& destination : read.destinations)
            out.destinations.append({ destination.name, destination.at * scale });
        return out;
    }

private:
    dvitext::DviText text_;
    QString directory_;
};

} // namespace

DviSource::DviSource(QObject* parent)
    : PageSource(parent)
{
    // The counter gives each source its own file name, so that two open documents do not overwrite
    // each other's copy.
    static int sources = 0;
    file_ = InstanceDir::get().filePath(QStringLiteral("document-%1.dvi").arg(++sources));
    giveUp_.setSingleShot(true);
    connect(&giveUp_, &QTimer::timeout, this, &DviSource::next);
}

DviSource::~DviSource() = default;

// Returns the message to show, or an empty string on success. Success leaves wanted_ empty, so no
// page is drawn from the new version until want is called.
QString DviSource::load(const QByteArray& bytes, const QString& path)
{
    QString name = QFileInfo(path).fileName();
    DviFile dvi = DviFile::read(bytes);
    switch (dvi.state()) {
    case DviFile::State::good:
        break;
    case DviFile::State::empty:
    case DviFile::State::incomplete:
        return tr("%1 is incomplete: TeX may still be writing it.").arg(name);
    case DviFile::State::notDvi:
        return tr("%1 is not a DVI file.").arg(name);
    case DviFile::State::damaged:
        return tr("%1 is damaged.").arg(name);
    }
    // A file whose last-page pointer is -1 and whose page count is 0 still reads as good, so it is
    // turned away here.
    if (dvi.pageCount() == 0)
        return tr("%1 has no pages.").arg(name);
    const InstanceDir& dir = InstanceDir::get();
    if (!dir.error().isEmpty() || dir.path().isEmpty())
        return tr("Cannot make a temporary directory: %1.").arg(dir.error());

    QString directory = QFileInfo(path).absolutePath();
    // Dvipng takes its working directory when it is constructed, so a document from another
    // directory needs a new object. The old one's destructor ends its process and removes the
    // copy, which must happen before setVersion writes.
    if (!dvipng_ || directory != directory_) {
        directory_ = directory;
        dvipng_.reset();
        dvipng_ = std::make_unique<Dvipng>(file_, directory_, InstanceDir::get().path());
        connect(dvipng_.get(), &Dvipng::drawn, this, &DviSource::pageDrawn);
        connect(dvipng_.get(), &Dvipng::failed, this, &DviSource::pageFailed);
        installed_ = !QStandardPaths::findExecutable(QStringLiteral("dvipng")).isEmpty();
    }
    // A page being drawn at this moment goes on with the old version. Its result is ignored later,
    // because newRound below raises round_.
    QString why = dvipng_->setVersion(bytes);
    if (!why.isEmpty())
        return tr("Cannot copy %1 to %2: %3.").arg(name, file_, why);
    // The earlier returns leave pages_, bytes_ and paper_ as the last successful load set them.
    pages_ = dvi.pageCount();
    bytes_ = bytes;
    paper_ = dvi.paperSize().isEmpty() ? PaperSize::systemDefault() : dvi.paperSize();
    // These two sets describe the pages' content, so they are emptied for new bytes but kept by
    // newRound: a page that needs PostScript needs it at every resolution.
    postScript_.clear();
    without_.clear();
    newRound();
    return {};
}

std::unique_ptr<TextReader> DviSource::textReader() const
{
    if (bytes_.isEmpty())
        return nullptr;
    return std::make_unique<DviTextReader>(bytes_, directory_);
}

// Makes all images so far out of date, after a load or a change of resolution. A drawing still
// under way keeps the old number in drawingRound_, by which its result is recognized and dropped.
void DviSource::newRound()
{
    ++round_;
    quick_.clear();
    failed_.clear();
    wanted_.clear();
}

// Replaces the list of wanted pages instead of adding to it. Pages that failed in this round are
// left out, or each call would try them again.
void DviSource::want(const QList<int>& pages, double dpi)
{
    int bounded = qRound(boundedDpi(paper_, dpi));
    // The comparison is between whole numbers: if the bound leaves them alone, 96.2 and 96.4 both
    // give 96 and the images stay valid.
    if (bounded != dpi_) {
        dpi_ = bounded;
        newRound();
    }
    wanted_.clear();
    for (int page : pages)
        if (page >= 1 && page <= pages_ && !failed_.contains(page))
            wanted_ << page;
    next();
}

// Picks the next drawing, and runs after every change: a new wish, a result, or the timer. Quick
// images go first. With 3, 4 and 5 wanted and PostScript on page 3, the order is 3, 4 and 5
// without Ghostscript, then 3 with it.
void DviSource::next()
{
    giveUp_.stop();
    if (!dvipng_)
        return;
    // The first page wanted that has no quick image yet: 0 when all have.
    int quick = 0;
    // A page in without_ has already failed with PostScript, so it counts as needing a quick
    // image, which is then its final one.
    for (int wanted : std::as_const(wanted_))
        if (!quick_.contains(wanted) || !postScript_.contains(wanted) || without_.contains(wanted)) {
            quick = wanted;
            break;
        }
    if (dvipng_->busy()) {
        const Dvipng::Page& page = dvipng_->drawing();
        // A complete image waits for the quick ones.
        if (drawingRound_ == round_ && wanted_.contains(page.number) && !(page.postScript && quick != 0))
            return;
        // After 30 ms of drawing, 20 are left, and the timer then calls this method again. A
        // result that arrives sooner does so too, and the timer is stopped at the top.
        qint64 left = giveUpMs - dvipng_->elapsedMs();
        if (left > 0) {
            giveUp_.start(int(left));
            return;
        }
        // Cancelling emits no signal, so the choice goes on in this same call. A PostScript page
        // put aside here is still in wanted_ if it was wanted, and gets its turn later.
        dvipng_->cancel();
    }
    if (wanted_.isEmpty())
        return;
    if (!installed_) {
        emit remark(tr("The renderer dvipng is not installed (Debian package dvipng): pages cannot be shown."));
        // Marking them as failed keeps the next want for the same pages from repeating the remark.
        failed_.unite(QSet<int>(wanted_.begin(), wanted_.end()));
        wanted_.clear();
        return;
    }
    Dvipng::Page page;
    page.dpi = dpi_;
    page.paper = paper_;
    page.number = quick != 0 ? quick : wanted_.first();
    page.postScript = quick == 0;
    // Set before draw, which can fail at once: pageFailed then runs inside that call and compares
    // the rounds.
    drawingRound_ = round_;
    dvipng_->draw(page);
}

void DviSource::pageDrawn(const Dvipng::Page& page, const QImage& image, const QString& output)
{
    if (drawingRound_ == round_) {
        // What it says of a page drawn without Ghostscript that needs it.
        bool needsPostScript = !page.postScript && output.contains(QStringLiteral("disallowed by --nogs"));
        if (needsPostScript)
            postScript_.insert(page.number);
        // An image drawn without Ghostscript is complete if dvipng did not complain, or if
        // PostScript was already tried and failed. Otherwise the page stays in wanted_ and is
        // drawn again with it.
        bool complete = page.postScript || !needsPostScript || without_.contains(page.number);
        if (complete) {
            quick_.remove(page.number);
            wanted_.removeAll(page.number);
        } else {
            quick_.insert(page.number);
        }
        static const QRegularExpression font(QStringLiteral("font (\\S+) at \\d+ dpi not found"));
        QStringList fonts;
        for (auto it = font.globalMatch(output); it.hasNext();) {
            QString name = it.next().captured(1);
            if (!fonts.contains(name))
                fonts << name;
        }
        // Sent for each page drawn in this round, with an empty text when no font is missing.
        emit remark(fonts.isEmpty()
                ? QString()
                : tr("Fonts not found: %1; their characters are left out.").arg(fonts.join(QStringLiteral(", "))));
        emit drawn(page.number, image, complete);
    }
    next();
}

// A failure with PostScript is remembered in without_ until the next load, so the page is not
// tried with Ghostscript again. A failure without it lasts for the round.
void DviSource::pageFailed(const Dvipng::Page& page, const QString& why)
{
    if (drawingRound_ == round_) {
        wanted_.removeAll(page.number);
        if (page.postScript) {
            // The quick image stays, as the complete one.
            without_.insert(page.number);
            quick_.remove(page.number);
            emit failed(page.number,
                tr("The PostScript of page %1 could not be drawn (dvipng: %2); the page is shown without it.")
                    .arg(page.number)
                    .arg(why),
                Failure::drawnInPart);
        } else {
            failed_.insert(page.number);
            emit failed(
                page.number, tr("dvipng could not draw page %1: %2").arg(page.number).arg(why), Failure::notDrawn);
        }
    }
    // Called for an outdated result as well, since dvipng is free again and pages of the current
    // round may be waiting.
    next();
}
