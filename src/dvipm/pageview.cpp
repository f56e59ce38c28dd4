// SPDX-License-Identifier: GPL-2.0-or-later
#include "pageview.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// A move of the pointer this far with the button held is a drag.
constexpr int dragDistance = 4;

} // namespace

// The pages with the desk around them.
class PageView::Sheet : public QWidget {
public:
    explicit Sheet(PageView* view)
        : QWidget(view)
        , view_(view)
    {
        // paintEvent() fills the whole exposed area itself, so Qt need not clear it first.
        // Tracking lets moves without a button held reach the view, which hovered() depends on.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().color(QPalette::Dark));
        if (!view_->message_.isEmpty() || view_->slots_.isEmpty()) {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(
                rect().adjusted(margin, margin, -margin, -margin), Qt::AlignCenter | Qt::TextWordWrap, view_->message_);
            return;
        }
        // Only the pages that touch the exposed strip are visited, so a repaint costs the same
        // however long the document is.
        auto [first, last] = view_->slotsIn(event->rect().top(), event->rect().bottom());
        for (qsizetype i = first; i < last; ++i) {
            const Slot& slot = view_->slots_[i];
            QRect shown = slot.rect.intersected(event->rect());
            if (shown.isEmpty())
                continue;
            auto image = view_->images_.constFind(slot.page);
            if (image == view_->images_.constEnd())
                painter.fillRect(shown, view_->dark_ ? Qt::black : Qt::white);
            else
                paintImage(painter, *image, slot.rect, shown);
            // Marks come after the page, as their translucent colours must lie over it.
            paintMarks(painter, slot);
        }
    }

private:
    void paintImage(QPainter& painter, const QImage& image, const QRect& page, const QRect& shown)
    {
        double ratio = devicePixelRatioF();
        // Images are measured in device pixels and slots in widget pixels. At a ratio of 2 an
        // image 1600 wide has a natural width of 800, and on a page 801 wide it still counts as
        // matching.
        QSizeF natural = QSizeF(image.size()) / ratio;
        // Drawn at this screen's resolution, within the pixel or two that
        // a renderer's rounding gives: shown as it is, sharp.
        if (std::abs(natural.width() - page.width()) <= 2 && std::abs(natural.height() - page.height()) <= 2) {
            painter.save();
            painter.setClipRect(shown);
            // The image may fall a pixel or two short of the page, so the paper's colour goes
            // under it. The clip holds back what rounding outwards adds to the part.
            painter.fillRect(shown, view_->dark_ ? Qt::black : Qt::white);
            QRect part = QRectF((shown.topLeft() - page.topLeft()) * ratio, QSizeF(shown.size()) * ratio)
                             .toAlignedRect()
                             .intersected(image.rect());
            painter.drawImage(
                QRectF(page.topLeft() + QPointF(part.topLeft()) / ratio, QSizeF(part.size()) / ratio), image, part);
            painter.restore();
            return;
        }
        // Only the part in view is taken from the image, which may be large.
        double sx = double(image.width()) / page.width();
        // An image 1200 wide on a page 600 wide gives a scale of 2, so an area starting 100 pixels
        // into the page is taken from 200 in the image.
        double sy = double(image.height()) / page.height();
        QRectF from((shown.left() - page.left()) * sx, (shown.top() - page.top()) * sy, shown.width() * sx,
            shown.height() * sy);
        QRect part = from.toAlignedRect().intersected(image.rect());
        // Worked back from the rounded part and not from shown, so that a partial repaint puts
        // each image pixel where a full one does.
        QRectF to(page.left() + part.left() / sx, page.top() + part.top() / sy, part.width() / sx, part.height() / sy);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(to, image, part);
    }

    void paintMarks(QPainter& painter, const Slot& slot)
    {
        auto marks = view_->marks_.constFind(slot.page);
        if (marks == view_->marks_.constEnd())
            return;
        // The same colours on dark pages: over the inverted image.
        const std::pair<const QList<QRectF>*, QColor> kinds[] = {
            { &marks->hits, QColor(255, 220, 0, 90) },
            { &marks->current, QColor(255, 140, 0, 150) },
            { &marks->selection, QColor(40, 110, 255, 90) },
        };
        for (const auto& [boxes, colour] : kinds)
            for (const QRectF& box : *boxes)
                painter.fillRect(
                    QRectF(view_->toSheet(slot, box.topLeft()), view_->toSheet(slot, box.bottomRight())), colour);
    }

    PageView* view_;
};

PageView::PageView(QWidget* parent)
    : QScrollArea(parent)
    , sheet_(new Sheet(this))
    , mark_(new QFrame(sheet_))
{
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
    setFocusPolicy(Qt::StrongFocus);
    setWidget(sheet_);
    viewport()->setMouseTracking(true);
    // Clicks and moves over the mark go through to the page below it.
    mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark_->setStyleSheet(
        QStringLiteral("background: rgba(255, 200, 0, 90); border: 2px solid rgba(230, 120, 0, 200);"));
    mark_->hide();
    markTime_.setSingleShot(true);
    markTime_.setInterval(1500);
    connect(&markTime_, &QTimer::timeout, mark_, &QWidget::hide);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!layingOut_)
            emit scrolled();
    });
}

void PageView::setPages(const QList<QSizeF>& paper, const QList<QSize>& sizes)
{
    // Taken before anything changes: topLeft() needs the old paper sizes together with the old
    // slots.
    auto [page, at] = topLeft();
    paper_ = paper;
    sizes_ = sizes;
    // Images of pages that still exist are kept and shown scaled to the new size until setImage()
    // replaces them.
    for (auto it = images_.begin(); it != images_.end();)
        it = it.key() > pageCount() ? images_.erase(it) : std::next(it);
    single_ = std::clamp(single_, 1, std::max(1, pageCount()));
    message_.clear();
    // The place is kept in paper coordinates, so it survives a change of zoom. If page 12 was in
    // view and nine pages are left, the view goes to page 9; page 0 means that nothing was laid
    // out before.
    layOut(page > 0 ? std::optional(std::pair(std::min(page, pageCount()), at)) : std::nullopt);
}

void PageView::setContinuous(bool continuous)
{
    if (continuous == continuous_)
        return;
    auto [page, at] = topLeft();
    continuous_ = continuous;
    // The page shown alone stays where it was; another comes from its top.
    layOut(page > 0 ? std::optional(std::pair(single_, page == single_ ? at : QPointF(at.x(), 0))) : std::nullopt);
}

void PageView::setSinglePage(int page)
{
    page = std::clamp(page, 1, std::max(1, pageCount()));
    if (page == single_)
        return;
    // With all pages laid out the number is only remembered, for setContinuous() to use later.
    single_ = page;
    if (!continuous_)
        layOut();
}

void PageView::setDark(bool dark)
{
    if (dark == dark_)
        return;
    dark_ = dark;
    // The images are stored as they are shown, so each switch inverts them once more and two
    // switches bring back the first colours.
    for (QImage& image : images_) {
        if (image.colorCount() > 0)
            image = image.convertToFormat(QImage::Format_RGB32);
        image.invertPixels();
    }
    sheet_->update();
}

void PageView::setImage(int page, const QImage& image)
{
    if (image.isNull()) {
        images_.remove(page);
    } else {
        // The copy shares its pixels until it is inverted, which detaches it: the caller's image
        // stays as it was.
        QImage shown = image;
        // Inverted in colour, not in the index of a colour table.
        if (dark_) {
            if (shown.colorCount() > 0)
                shown = shown.convertToFormat(QImage::Format_RGB32);
            shown.invertPixels();
        }
        images_.insert(page, shown);
    }
    if (const Slot* slot = slotOf(page))
        sheet_->update(slot->rect);
}

void PageView::keepImages(int first, int last)
{
    // Both ends are kept. A page whose image is dropped is painted as a blank sheet until it gets
    // a new one.
    for (auto it = images_.begin(); it != images_.end();)
        it = it.key() < first || it.key() > last ? images_.erase(it) : std::next(it);
}

QImage PageView::image(int page) const
{
    // In the colours shown, so inverted while dark; a null image when the page has none.
    return images_.value(page);
}

bool PageView::showsPage() const
{
    return message_.isEmpty() && images_.contains(pageInView());
}

QSize PageView::pageSize(int page) const
{
    return page >= 1 && page <= pageCount() ? sizes_[page - 1] : QSize();
}

void PageView::showMessage(const QString& message)
{
    // While a message is set layOut() makes no slots, so the calls that look up a page find none.
    // setPages() clears it again.
    message_ = message;
    paper_.clear();
    sizes_.clear();
    images_.clear();
    layOut();
}

void PageView::layOut(std::optional<std::pair<int, QPointF>> place)
{
    // Told once, where the view ends up: on the way the scroll bars take
    // values of no meaning.
    layingOut_ = true;
    slots_.clear();
    int width = 0;
    if (message_.isEmpty()) {
        QList<int> pages;
        if (!continuous_)
            pages << single_;
        else
            for (int page = 1; page <= pageCount(); ++page)
                pages << page;
        for (int page : pages)
            if (page <= pageCount())
                width = std::max(width, sizes_[page - 1].width());
        int y = margin;
        for (int page : pages) {
            if (page > pageCount())
                continue;
            // With a widest page of 600, one of 400 is moved in by 100.
            QSize size = sizes_[page - 1];
            // Narrower pages stand in the middle of the widest.
            slots_.append({ page, QRect(QPoint(margin + (width - size.width()) / 2, y), size) });
            y += size.height() + margin;
        }
        sheet_->resize(width + 2 * margin, y);
    } else {
        // As large as the viewport, so that the message is centred in what the user sees.
        sheet_->resize(viewport()->size());
    }
    // Its geometry belongs to the old layout and would now mark another place.
    mark_->hide();
    sheet_->update();
    // Comes after the resize, since the scroll bars' ranges follow the sheet's size and cut off
    // values beyond them.
    if (place)
        scrollTo(place->first, place->second);
    layingOut_ = false;
    emit scrolled();
}

const PageView::Slot* PageView::slotOf(int page) const
{
    // Every page has a slot in page order here, so the page number gives the index. Shown alone, a
    // page has the one slot there is.
    if (continuous_)
        return page >= 1 && page <= slots_.size() ? &slots_[page - 1] : nullptr;
    return !slots_.isEmpty() && slots_.front().page == page ? &slots_.front() : nullptr;
}

std::pair<qsizetype, qsizetype> PageView::slotsIn(int top, int bottom) const
{
    // Slots run down the sheet without overlapping, which the binary search relies on. The result
    // is half-open: with pages at 10 to 809 and 820 to 1619, the strip 812 to 815 gives 1 and 1,
    // an empty range at the next page below. Past the last page both are slots_.size().
    auto first = std::partition_point(
        slots_.begin(), slots_.end(), [top](const Slot& slot) { return slot.rect.bottom() < top; });
    auto last
        = std::partition_point(first, slots_.end(), [bottom](const Slot& slot) { return slot.rect.top() <= bottom; });
    return { first - slots_.begin(), last - slots_.begin() };
}

QPointF PageView::toPaper(const Slot& slot, QPointF sheetPoint) const
{
    QSizeF paper = paper_[slot.page - 1];
    // Each axis has its own scale, as page sizes in whole pixels need not keep the paper's
    // proportions exactly. A point outside the page gives coordinates below 0 or beyond the paper,
    // which topLeft() makes use of.
    QPointF in = sheetPoint - slot.rect.topLeft();
    return { in.x() * paper.width() / slot.rect.width(), in.y() * paper.height() / slot.rect.height() };
}

QPointF PageView::toSheet(const Slot& slot, QPointF at) const
{
    QSizeF paper = paper_[slot.page - 1];
    return slot.rect.topLeft()
        + QPointF(at.x() * slot.rect.width() / paper.width(), at.y() * slot.rect.height() / paper.height());
}

int PageView::pageInView() const
{
    if (slots_.isEmpty())
        return 0;
    if (!continuous_)
        return single_;
    // The sheet's position is negative once scrolled, so its negation is the sheet's line at the
    // top of the view.
    int top = -sheet_->y();
    int bottom = top + viewport()->height();
    auto [first, last] = slotsIn(top, bottom);
    for (qsizetype i = first; i < last; ++i) {
        const QRect& rect = slots_[i].rect;
        int shown = std::min(rect.bottom(), bottom) - std::max(rect.top(), top);
        // The first page that shows half of itself or fills half the view is taken. With a view
        // 600 high, a page of 1000 needs 300 in sight.
        if (2 * shown >= std::min(rect.height(), viewport()->height()))
            return slots_[i].page;
    }
    return first < slots_.size() ? slots_[first].page : slots_.back().page;
}

std::pair<int, int> PageView::pagesInView() const
{
    if (slots_.isEmpty())
        return { 0, 0 };
    int top = -sheet_->y();
    auto [first, last] = slotsIn(top, top + viewport()->height());
    // The view lies between two pages or past the last: the next page stands for both ends, or the
    // last one where none follows.
    if (first == last)
        return { slots_[std::min(first, slots_.size() - 1)].page, slots_[std::min(first, slots_.size() - 1)].page };
    return { slots_[first].page, slots_[last - 1].page };
}

std::optional<std::pair<int, QPointF>> PageView::pagePoint(QPoint viewportPoint) const
{
    QPoint at = viewportPoint - sheet_->pos();
    // Only the height is searched, so contains() still has to rule out the desk beside a narrow
    // page.
    auto [first, last] = slotsIn(at.y(), at.y());
    for (qsizetype i = first; i < last; ++i)
        if (slots_[i].rect.contains(at))
            return std::pair { slots_[i].page, toPaper(slots_[i], at) };
    return std::nullopt;
}

QPoint PageView::viewportPoint(int page, QPointF at) const
{
    const Slot* slot = slotOf(page);
    return slot ? sheet_->pos() + toSheet(*slot, at).toPoint() : sheet_->pos();
}

std::pair<int, QPointF> PageView::topLeft() const
{
    if (slots_.isEmpty())
        return { 0, {} };
    // The corner may lie in the margin above or left of the page, which gives negative
    // coordinates. scrollTo() turns them back into the same margin, so a view saved and restored
    // this way does not creep.
    QPoint corner = -sheet_->pos();
    auto [first, last] = slotsIn(corner.y(), corner.y() + viewport()->height());
    const Slot& slot = slots_[std::min(first, slots_.size() - 1)];
    return { slot.page, toPaper(slot, corner) };
}

void PageView::scrollTo(int page, QPointF at)
{
    const Slot* slot = slotOf(page);
    if (!slot)
        return;
    QPoint corner = toSheet(*slot, at).toPoint();
    // A scroll bar's value is the sheet's offset, and setValue() limits it to the range, so a
    // place near the end scrolls only as far as there is sheet.
    horizontalScrollBar()->setValue(corner.x());
    verticalScrollBar()->setValue(corner.y());
}

void PageView::ensureShown(int page, QRectF box)
{
    const Slot* slot = slotOf(page);
    if (!slot)
        return;
    QRect shown = QRectF(toSheet(*slot, box.topLeft()), toSheet(*slot, box.bottomRight())).toAlignedRect();
    QRect view(-sheet_->pos(), viewport()->size());
    if (view.contains(shown))
        return;
    // The margins count from the box's centre: a box 100 wide asks for 100 to each side, its own
    // half and 50 around it. Half the view is the limit, which puts the centre of a larger box in
    // the middle.
    ensureVisible(shown.center().x(), shown.center().y(), std::min(shown.width() / 2 + 50, view.width() / 2),
        std::min(shown.height() / 2 + 50, view.height() / 2));
}

void PageView::mark(int page, QRectF place)
{
    const Slot* slot = slotOf(page);
    if (!slot)
        return;
    // Grown by 3 pixels so that the 2 pixel border stays clear of the marked place.
    QRect box = QRectF(toSheet(*slot, place.topLeft()), toSheet(*slot, place.bottomRight()))
                    .toAlignedRect()
                    .adjusted(-3, -3, 3, 3);
    mark_->setGeometry(box);
    mark_->show();
    mark_->raise();
    // Starting a running timer begins it anew, so a second mark gets its full time.
    markTime_.start();
}

void PageView::setMarks(int page, const Marks& marks)
{
    // Pages without marks have no entry, so paintMarks() leaves at once for them. Marks for a page
    // that is not laid out are kept and show when it is.
    if (marks.hits.isEmpty() && marks.current.isEmpty() && marks.selection.isEmpty())
        marks_.remove(page);
    else
        marks_.insert(page, marks);
    if (const Slot* slot = slotOf(page))
        sheet_->update(slot->rect);
}

void PageView::clearMarks()
{
    marks_.clear();
    sheet_->update();
}

void PageView::setPointingHand(bool pointing)
{
    // Set on the viewport; the sheet has no cursor of its own and takes over this one.
    if (pointing)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void PageView::mousePressEvent(QMouseEvent* event)
{
    std::optional<std::pair<int, QPointF>> at = pagePoint(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !at) {
        QScrollArea::mousePressEvent(event);
        return;
    }
    // Recorded only for the left button on a page, so press_ also tells the move and release
    // handlers that a press of theirs is under way.
    press_ = Press { at->first, at->second, event->position().toPoint() };
    emit pressed(at->first, at->second, event->modifiers());
    event->accept();
}

void PageView::mouseMoveEvent(QMouseEvent* event)
{
    QPoint where = event->position().toPoint();
    if (press_ && (event->buttons() & Qt::LeftButton)) {
        // Two pixels right and two down make 4 and begin a drag. Once begun it stays one, even
        // when the pointer comes back to where it started.
        if (!press_->moved && (where - press_->where).manhattanLength() < dragDistance)
            return;
        press_->moved = true;
        // The layout may have changed since the press, and the page may no longer be in it.
        const Slot* slot = slotOf(press_->page);
        if (!slot)
            return;
        QPoint onSheet = where - sheet_->pos();
        // A drag stays on the page it began on. QRect::right() is one less than the true edge: a
        // page at 10 that is 600 wide has its right at 609, and only 610 maps to the paper's full
        // width.
        QPoint clamped(std::clamp(onSheet.x(), slot->rect.left(), slot->rect.right() + 1),
            std::clamp(onSheet.y(), slot->rect.top(), slot->rect.bottom() + 1));
        emit dragged(press_->page, press_->at, toPaper(*slot, clamped));
        return;
    }
    if (std::optional<std::pair<int, QPointF>> at = pagePoint(where))
        emit hovered(at->first, at->second);
    else
        setPointingHand(false);
    QScrollArea::mouseMoveEvent(event);
}

void PageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !press_) {
        QScrollArea::mouseReleaseEvent(event);
        return;
    }
    Press press = *press_;
    // Cleared before released() is emitted, so that a slot already finds the view without a press.
    press_.reset();
    // Where the press was, used when its page is no longer laid out.
    QPointF at = press.at;
    if (const Slot* slot = slotOf(press.page)) {
        QPoint onSheet = event->position().toPoint() - sheet_->pos();
        at = toPaper(*slot,
            QPoint(std::clamp(onSheet.x(), slot->rect.left(), slot->rect.right() + 1),
                std::clamp(onSheet.y(), slot->rect.top(), slot->rect.bottom() + 1)));
    }
    emit released(press.page, at, press.moved);
    event->accept();
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // A sheet with pages keeps its size; one without is fitted again, so that the message stays
    // centred.
    if (slots_.isEmpty())
        sheet_->resize(viewport()->size());
    // A new height can bring other pages into view without moving the scroll bar, so it is told
    // here as well.
    emit scrolled();
}

void PageView::wheelEvent(QWheelEvent* event)
{
    int delta = event->angleDelta().y();
    if (event->modifiers() & Qt::ControlModifier) {
        if (delta > 0)
            emit zoomIn();
        else if (delta < 0)
            emit zoomOut();
        // Taken even when there is no vertical movement, so that the sheet does not scroll while
        // Control is held.
        event->accept();
        return;
    }
    const QScrollBar* bar = verticalScrollBar();
    // The bar must already be at its end, so the turn that reaches the end only scrolls and the
    // next one goes past. For a page that fits the view both ends are the same value, and each
    // turn goes past it.
    if (!continuous_ && delta < 0 && bar->value() == bar->maximum()) {
        emit pastEnd();
        event->accept();
    } else if (!continuous_ && delta > 0 && bar->value() == bar->minimum()) {
        emit pastTop();
        event->accept();
    } else {
        QScrollArea::wheelEvent(event);
    }
}
