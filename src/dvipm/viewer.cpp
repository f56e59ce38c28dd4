// SPDX-License-Identifier: GPL-2.0-or-later
#include "viewer.h"

#include "papersize.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// Drives a window that shows a document's pages. A new version arrives in documentChanged(),
// layOut() gives the view the page sizes at the zoom, want() asks the page source for images, and
// pageDrawn() or pageFailed() takes the answers; scrolling and turning lead to want() as well.
// They share page_, the page named as the one in view, and turning_, set around the window's own
// scrolling so that scrolled() does not pick another page. The steps below must stay in rising
// order for the searches in zoomBy().
constexpr std::array zoomSteps = { 0.25, 0.33, 0.5, 0.67, 0.75, 0.85, 1.0, 1.15, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0 };

// The first local file a drop carries; empty when it carries none.
QString droppedFile(const QMimeData* data)
{
    if (data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                return url.toLocalFile();
    return {};
}

} // namespace

Viewer::Viewer(const QString& path)
{
    setAcceptDrops(true);
    setCentralWidget(view_);
    // Has to come before connectText() and the setChecked() below: back_ and dark_ are null until
    // the actions are made.
    addActions();
    message_->setObjectName(QStringLiteral("message"));
    statusBar()->addWidget(message_, 1);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addPermanentWidget(zoomLabel_);

    connect(&document_, &Document::changed, this, &Viewer::documentChanged);
    connect(&document_, &Document::problemChanged, this, &Viewer::showState);
    connect(view_, &PageView::scrolled, this, &Viewer::scrolled);
    connect(view_, &PageView::pastEnd, this, [this] {
        if (page_ < pageCount())
            goTo(page_ + 1);
    });
    // Gives the full height of the page before as y, so that scrolling up reads on from its foot.
    connect(view_, &PageView::pastTop, this, [this] {
        if (page_ > 1)
            goTo(page_ - 1, document_.source()->pageSize(page_ - 1).height());
    });
    connect(view_, &PageView::zoomIn, this, [this] { zoomBy(1); });
    connect(view_, &PageView::zoomOut, this, [this] { zoomBy(-1); });
    // SyncTeX counts in big points, 72 to the inch.
    connect(view_, &PageView::pressed, this, [this](int page, QPointF at, Qt::KeyboardModifiers modifiers) {
        // Kept until the button is let go, so that the drag and release of this press do not reach
        // the text tools. A click at 722.7 points goes to SyncTeX as 720.
        sourceClick_ = modifiers & Qt::ControlModifier;
        if (sourceClick_)
            syncTexLink_.edit(page, at * (72 / 72.27));
    });
    connectText();
    connect(&syncTexLink_, &SyncTexLink::showPlace, this, [this](int page, QRectF box) {
        QRectF place(box.topLeft() * (72.27 / 72), box.size() * (72.27 / 72));
        // Noted before showPlace(), which asks for the page's image. With the image already there
        // the mark is made at once and the note dropped; otherwise pageDrawn() makes it.
        pendingMark_ = { page, place };
        showPlace(page, place);
        if (!view_->image(page).isNull()) {
            view_->mark(page, place);
            pendingMark_.reset();
            syncTexLink_.pageShown(page);
        }
    });
    connect(&syncTexLink_, &SyncTexLink::message, this,
        [this](const QString& text) { statusBar()->showMessage(text, 10000); });
    // A window being resized by hand sends many sizes: fit the width to
    // the last one.
    resized_.setSingleShot(true);
    resized_.setInterval(100);
    connect(&resized_, &QTimer::timeout, this, [this] {
        if (fitWidth_)
            fitWidth();
    });
    bool dark = QSettings(QStringLiteral("dvipm"), QStringLiteral("dvipm")).value(QStringLiteral("dark")).toBool();
    // setChecked() does not emit triggered, so setDark() does not run here: the view is told
    // directly, and the setting just read is not written back.
    dark_->setChecked(dark);
    view_->setDark(dark);

    if (path.isEmpty())
        showState();
    else
        document_.open(path);

    // As wide as the page at its natural size, as high as the screen allows.
    QSizeF paper = this->paper();
    QRect screen = QApplication::primaryScreen()->availableGeometry();
    // Points become pixels through inches: a page 614.295 points wide is 8.5 inches, 816 pixels at
    // 96 to the inch.
    int width = qRound(paper.width() / 72.27 * logicalDpiX()) + 2 * view_->frameWidth()
        + view_->verticalScrollBar()->sizeHint().width() + 2 * PageView::margin;
    resize(std::min(width, screen.width() * 9 / 10), screen.height() * 9 / 10);
    view_->setFocus();
}

// The members go before the child widgets, which may still signal while
// they are hidden and destroyed: those signals no longer reach the window.
Viewer::~Viewer()
{
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

void Viewer::addActions()
{
    QToolBar* tools = addToolBar(tr("Pages"));
    tools->setMovable(false);
    tools->setFocusPolicy(Qt::NoFocus);
    QMenu* viewMenu = menuBar()->addMenu(tr("&View"));
    enum Place { toolbar, menu, both, neither };
    // QWidget::addAction() keeps the shortcuts working for an action in neither the tool bar nor
    // the menu, as Go to page is. The tool tip names the first key only.
    auto action = [&](const QString& text, QList<QKeySequence> keys, auto slot, Place place = toolbar) {
        QAction* a = new QAction(text, this);
        a->setShortcuts(keys);
        QString shortcut = keys.isEmpty() ? QString() : keys.first().toString(QKeySequence::NativeText);
        a->setToolTip(shortcut.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, shortcut));
        connect(a, &QAction::triggered, this, slot);
        QWidget::addAction(a);
        if (place == toolbar || place == both)
            tools->addAction(a);
        if (place == menu || place == both)
            viewMenu->addAction(a);
        return a;
    };
    action(tr("First"), { Qt::Key_Home, Qt::CTRL | Qt::Key_Home }, [this] { goTo(1); });
    action(tr("Previous"), { Qt::Key_PageUp, Qt::Key_P, Qt::Key_Backspace }, [this] { goTo(page_ - 1); });
    pageBox_->setRange(1, 1);
    pageBox_->setKeyboardTracking(false);
    pageBox_->setToolTip(tr("Go to page (G)"));
    // Sent on Return and also when the box loses the focus, so clicking elsewhere turns to the
    // number typed as well.
    connect(pageBox_, &QSpinBox::editingFinished, this, [this] {
        goTo(pageBox_->value());
        view_->setFocus();
    });
    tools->addWidget(pageBox_);
    tools->addWidget(pageCount_);
    action(tr("Next"), { Qt::Key_PageDown, Qt::Key_N, Qt::Key_Space }, [this] { goTo(page_ + 1); });
    action(tr("Last"), { Qt::Key_End, Qt::CTRL | Qt::Key_End }, [this] { goTo(pageCount()); });
    tools->addSeparator();
    action(
        tr("Zoom out"), { Qt::Key_Minus, QKeySequence::ZoomOut }, [this] { zoomBy(-1); }, both);
    action(
        tr("Zoom in"), { Qt::Key_Plus, Qt::Key_Equal, QKeySequence::ZoomIn }, [this] { zoomBy(1); }, both);
    action(
        tr("Fit width"), { Qt::Key_W },
        [this] {
            // Stays set, so that later resizes and new versions fit the width again, until
            // zoomBy() clears it.
            fitWidth_ = true;
            fitWidth();
        },
        both);
    viewMenu->addSeparator();
    continuous_ = action(
        tr("Continuous"), { Qt::Key_C }, [this](bool on) { setContinuous(on); }, both);
    continuous_->setCheckable(true);
    continuous_->setChecked(true);
    dark_ = action(
        tr("Dark pages"), { Qt::CTRL | Qt::Key_I }, [this](bool on) { setDark(on); }, menu);
    dark_->setCheckable(true);
    action(
        tr("Go to page"), { Qt::Key_G, Qt::CTRL | Qt::Key_G },
        [this] {
            pageBox_->setFocus();
            pageBox_->selectAll();
        },
        neither);
    action(
        tr("Reload"), { Qt::Key_R, Qt::Key_F5, Qt::CTRL | Qt::Key_R }, [this] { document_.reload(); }, neither);
    action(
        tr("Quit"), { Qt::Key_Q, QKeySequence::Quit }, [this] { close(); }, neither);
    back_ = action(
        tr("Back"), { QKeySequence(Qt::ALT | Qt::Key_Left) }, [this] { text_.back(); }, both);
    back_->setEnabled(false);
    QMenu* edit = new QMenu(tr("&Edit"), this);
    menuBar()->insertMenu(viewMenu->menuAction(), edit);
    addTextActions(edit);
}

void Viewer::addTextActions(QMenu* menu)
{
    auto action = [&](const QString& text, QList<QKeySequence> keys, auto slot) {
        QAction* a = menu->addAction(text, this, slot);
        a->setShortcuts(keys);
        QWidget::addAction(a);
    };
    action(tr("Copy"), { QKeySequence::Copy }, [this] { text_.copy(); });
    menu->addSeparator();
    action(tr("Find"), { QKeySequence::Find, Qt::Key_Slash }, [this] {
        findBar_->open();
        // Closing the bar stopped the finding, so words still in it are looked for again at once.
        if (!findBar_->words().isEmpty())
            text_.find(findBar_->words(), documentPlace());
    });
    auto next = [this](bool backward) {
        if (findBar_->words().isEmpty())
            findBar_->open();
        else
            text_.findNext(documentPlace(), backward);
    };
    action(tr("Find next"), { Qt::Key_F3 }, [next] { next(false); });
    action(tr("Find previous"), { Qt::SHIFT | Qt::Key_F3 }, [next] { next(true); });
}

void Viewer::connectText()
{
    addToolBar(Qt::BottomToolBarArea, findBar_);
    findBar_->hide();
    connect(findBar_, &FindBar::edited, this, [this](const QString& words) { text_.find(words, documentPlace()); });
    connect(findBar_, &FindBar::next, this, [this] { text_.findNext(documentPlace()); });
    connect(findBar_, &FindBar::previous, this, [this] { text_.findNext(documentPlace(), true); });
    connect(findBar_, &FindBar::closed, this, [this] {
        text_.stopFinding();
        view_->setFocus();
    });
    connect(&text_, &TextTools::found, findBar_, &FindBar::say);
    connect(&text_, &TextTools::showHit, this, &Viewer::showHit);
    connect(&text_, &TextTools::goTo, this, [this](int page, QPointF at) { goTo(page, at.y()); });
    connect(&text_, &TextTools::marksChanged, this, &Viewer::showMarks);
    connect(&text_, &TextTools::overLink, view_, &PageView::setPointingHand);
    connect(&text_, &TextTools::backChanged, back_, &QAction::setEnabled);
    connect(&text_, &TextTools::message, this, [this](const QString& text) { statusBar()->showMessage(text, 10000); });
    connect(view_, &PageView::dragged, this, [this](int page, QPointF from, QPointF to) {
        if (!sourceClick_)
            text_.drag(page, from, to);
    });
    connect(view_, &PageView::released, this, [this](int page, QPointF at, bool moved) {
        if (!sourceClick_)
            text_.release(page, at, moved, documentPlace());
        sourceClick_ = false;
    });
    connect(view_, &PageView::hovered, &text_, &TextTools::hover);
}

// A box wholly in sight on page_ moves nothing. On another page the view moves even if the box can
// be seen, so that page_ becomes the hit's page.
void Viewer::showHit(int page, QRectF box)
{
    QRect shown(view_->viewportPoint(page, box.topLeft()), view_->viewportPoint(page, box.bottomRight()));
    if (page == page_ && view_->viewport()->rect().contains(shown))
        return;
    QSize size = view_->pageSize(page);
    double pointsPerPixel = size.height() > 0 ? document_.source()->pageSize(page).height() / size.height() : 0;
    // With 800 points shown on 1000 pixels, a pixel is 0.8 points; in a view 600 high, a hit at
    // 500 gives 500 - 150 * 0.8 = 380. Near the page's top this falls to zero or below, and goTo()
    // then starts above the paper. It keeps the sideways position, which is why ensureShown()
    // follows.
    goTo(page, box.top() - view_->viewport()->height() / 4 * pointsPerPixel);
    view_->ensureShown(page, box);
}

void Viewer::showMarks(int page)
{
    if (page == 0)
        view_->clearMarks();
    for (int shown = page == 0 ? 1 : page; shown <= (page == 0 ? pageCount() : page); ++shown)
        view_->setMarks(shown, { text_.hits(shown), text_.current(shown), text_.selection(shown) });
}

// On the page in view, as the title names it: the top of the view where it
// lies on that page, else the page's top.
DocumentPlace Viewer::documentPlace() const
{
    Place place = this->place();
    return { page_, place.page == page_ ? place.at : QPointF(0, 0) };
}

int Viewer::pageCount() const
{
    return document_.source() ? document_.source()->pageCount() : 0;
}

QSizeF Viewer::paper() const
{
    return document_.source() ? document_.source()->pageSize(page_) : PaperSize::a4();
}

Viewer::Place Viewer::place() const
{
    auto [page, at] = view_->topLeft();
    return { page, at };
}

void Viewer::showPlace(int page, QRectF box)
{
    if (!document_.source() || page < 1 || page > pageCount())
        return;
    // With one page shown at a time, the box's page has to be turned to before the view can scroll
    // to the box.
    if (!view_->continuous() && page != page_)
        goTo(page);
    // The page of the place is the one named, whatever else is in view.
    turning_ = true;
    view_->ensureShown(page, box);
    turning_ = false;
    page_ = page;
    view_->setSinglePage(page);
    showState();
    want();
}

void Viewer::documentChanged()
{
    PageSource* source = document_.source();
    // The source may be one already connected; unique connections keep its signals from running
    // their slots twice.
    connect(source, &PageSource::drawn, this, &Viewer::pageDrawn, Qt::UniqueConnection);
    connect(source, &PageSource::failed, this, &Viewer::pageFailed, Qt::UniqueConnection);
    connect(source, &PageSource::remark, this, &Viewer::remark, Qt::UniqueConnection);
    // A new version may be shorter: page 12 becomes 10 when 10 are left. The text reading and the
    // layout below start from page_.
    page_ = std::clamp(page_, 1, pageCount());
    renderProblem_.clear();
    notDrawn_ = 0;
    // The pages of the version before stay in view until the new ones are
    // drawn.
    complete_.clear();
    syncTexLink_.setDocument(document_.shownPath());
    text_.read(source->textReader(), pageCount(), page_);
    if (fitWidth_)
        fitWidth();
    else
        layOut();
}

void Viewer::layOut()
{
    PageSource* source = document_.source();
    if (!source)
        return;
    // dotsPerInch() counts device pixels, while the view's sizes are in logical ones. At zoom 1.5,
    // 96 dots to the inch and a ratio of 2 these are 288 and 144, and a page 614.295 points wide
    // gets 1224 pixels.
    double dpi = dotsPerInch() / devicePixelRatioF();
    QList<QSizeF> paper;
    QList<QSize> sizes;
    for (int page = 1; page <= source->pageCount(); ++page) {
        paper << source->pageSize(page);
        sizes << (paper.back() / 72.27 * dpi).toSize();
    }
    turning_ = true;
    view_->setSinglePage(page_);
    view_->setPages(paper, sizes);
    turning_ = false;
    showState();
    want();
}

void Viewer::goTo(int page, double y)
{
    // No page after the last or before the first: the view stays.
    if (!document_.source() || page < 1 || page > pageCount())
        return;
    page_ = page;
    // From the desk above the page, and the same way across.
    QSizeF paper = this->paper();
    QSize size = view_->pageSize(page_);
    double desk = size.height() > 0 ? PageView::margin * paper.height() / size.height() : 0;
    // The last page may be too short to reach the top of the view. The page before is then still
    // at the top, and without turning_ scrolled() could make page_ that one.
    turning_ = true;
    view_->setSinglePage(page_);
    view_->scrollTo(page_, QPointF(view_->topLeft().second.x(), y > 0 ? y : -desk));
    turning_ = false;
    showState();
    want();
}

void Viewer::scrolled()
{
    if (!turning_ && view_->pageInView() > 0 && view_->pageInView() != page_) {
        page_ = view_->pageInView();
        view_->setSinglePage(page_);
        showState();
    }
    want();
}

void Viewer::want()
{
    PageSource* source = document_.source();
    if (!source || view_->pageCount() == 0)
        return;
    double dpi = dotsPerInch();
    // Images of another resolution no longer count, so every page is asked for anew. A changed
    // pixel ratio of the screen is noticed here too.
    if (dpi != drawnDpi_) {
        complete_.clear();
        drawnDpi_ = dpi;
    }
    auto [first, last] = view_->pagesInView();
    first = std::max(1, first - 1);
    last = std::min(pageCount(), last + 1);
    view_->keepImages(first, last);
    // The view lets go of images outside this range, so their entries go as well: one left behind
    // would make the page count as drawn when it comes back, and it would not be asked for.
    for (auto it = complete_.begin(); it != complete_.end();)
        it = it.key() < first || it.key() > last ? complete_.erase(it) : std::next(it);
    // The page in view first, then the others in view, then those beside
    // them, unless a page takes a good part of the most a page may: at a
    // large zoom more would take much memory.
    auto [inFirst, inLast] = view_->pagesInView();
    QList<int> pages { page_ };
    for (int page = inFirst; page <= inLast; ++page)
        pages << page;
    QSizeF inches = paper() / 72.27;
    // Doubling the resolution takes four times the pixels: 8.5 by 11 inches at 288 dots to the
    // inch are 7755264. Above the limit the neighbours are not asked for, but images of them
    // already there are kept.
    if (inches.width() * inches.height() * dpi * dpi <= PageSource::maxPixels / 4)
        pages << last << first;
    QList<int> wanted;
    // value() gives false for a page without an entry as for one with only a quick image, so both
    // are asked for. Repeats keep their first place in the order.
    for (int page : pages)
        if (page >= 1 && page <= pageCount() && !complete_.value(page) && !wanted.contains(page))
            wanted << page;
    source->want(wanted, dpi);
}

void Viewer::pageDrawn(int page, const QImage& image, bool complete)
{
    auto [first, last] = view_->pagesInView();
    // Scrolling may have left this page since it was asked for. Its image is dropped without an
    // entry in complete_, so that want() asks again when the page returns.
    if (page < first - 1 || page > last + 1)
        return;
    complete_.insert(page, complete);
    view_->setImage(page, image);
    if (pendingMark_ && pendingMark_->first == page) {
        view_->mark(page, pendingMark_->second);
        pendingMark_.reset();
    }
    syncTexLink_.pageShown(page);
    // Takes back the message that this very page was not drawn. One about a page drawn in part
    // leaves notDrawn_ at 0 and so outlives this.
    if (notDrawn_ == page) {
        renderProblem_.clear();
        notDrawn_ = 0;
    }
    if (page == page_)
        showState();
}

// With page 6 in view, page 7 beside it failing to be drawn is not said. Without an image it gets
// no entry in complete_, so want() asks again once it is turned to, and a failure then is said. A
// page drawn in part is reported wherever it is.
void Viewer::pageFailed(int page, const QString& message, PageSource::Failure failure)
{
    // A quick image that stays as it is.
    if (complete_.contains(page))
        complete_[page] = true;
    // A page not drawn is said while it is the page in view.
    if (page == page_ || failure == PageSource::Failure::drawnInPart) {
        renderProblem_ = message;
        notDrawn_ = failure == PageSource::Failure::notDrawn ? page : 0;
    }
    showState();
    syncTexLink_.pageShown(page);
}

void Viewer::remark(const QString& message)
{
    if (message == remark_)
        return;
    remark_ = message;
    showState();
}

// Goes one step, as only the sign of steps counts. The 0.005 makes a zoom close to a step count as
// that step: from 0.998, which fitting the width may leave, up gives 1.15 and not 1.0, and down
// gives 0.85. From 1.1 down gives 1.0. At 4.0 up and at 0.25 down the zoom stays.
void Viewer::zoomBy(int steps)
{
    double zoom = zoom_;
    if (steps > 0) {
        auto next = std::upper_bound(zoomSteps.begin(), zoomSteps.end(), zoom_ + 0.005);
        zoom = next == zoomSteps.end() ? zoomSteps.back() : *next;
    } else {
        auto before = std::lower_bound(zoomSteps.begin(), zoomSteps.end(), zoom_ - 0.005);
        zoom = before == zoomSteps.begin() ? zoomSteps.front() : *(before - 1);
    }
    // Cleared here and not in setZoom(), which fitWidth() uses too.
    fitWidth_ = false;
    setZoom(zoom);
}

void Viewer::setZoom(double zoom)
{
    zoom_ = zoom;
    layOut();
}

void Viewer::fitWidth()
{
    QSizeF paper = this->paper();
    int room = view_->viewport()->width() - 2 * PageView::margin;
    if (room <= 0)
        return;
    // Whole dots per inch, as dvipng takes them: the most that fit.
    double dpi = std::floor(room * devicePixelRatioF() / (paper.width() / 72.27));
    // Divides by what dotsPerInch() multiplies by, so that the whole number comes back there. With
    // 900 pixels of room, a ratio of 1 and 8.5 inches of paper, 105.88 was cut to 105; at 96 dots
    // to the inch the zoom is 1.094 and the page about 892 pixels wide.
    double zoom = dpi / (logicalDpiX() * devicePixelRatioF());
    setZoom(std::clamp(zoom, zoomSteps.front(), zoomSteps.back()));
}

double Viewer::dotsPerInch() const
{
    return zoom_ * logicalDpiX() * devicePixelRatioF();
}

// setChecked() does not trigger the action again, so this does not call itself. The view is told
// the page before the mode, so that the change starts from page_.
void Viewer::setContinuous(bool continuous)
{
    continuous_->setChecked(continuous);
    turning_ = true;
    view_->setSinglePage(page_);
    view_->setContinuous(continuous);
    turning_ = false;
    want();
}

void Viewer::setDark(bool dark)
{
    dark_->setChecked(dark);
    if (dark == view_->dark())
        return;
    view_->setDark(dark);
    QSettings(QStringLiteral("dvipm"), QStringLiteral("dvipm")).setValue(QStringLiteral("dark"), dark);
}

void Viewer::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Starting a running timer begins its 100 ms again, so the fit is made once, after the last
    // size.
    if (fitWidth_)
        resized_.start();
}

// The page number and count, the zoom, the title and what is wrong.
void Viewer::showState()
{
    int pages = pageCount();
    QString shown = pages > 0 ? document_.shownPath() : document_.path();
    QString name = shown.isEmpty() ? QString() : QFileInfo(shown).fileName();
    // Only what changed: each change repaints.
    pageBox_->setEnabled(pages > 0);
    pageBox_->blockSignals(true);
    if (pageBox_->maximum() != std::max(pages, 1))
        pageBox_->setRange(1, std::max(pages, 1));
    if (pageBox_->value() != page_)
        pageBox_->setValue(page_);
    pageBox_->blockSignals(false);
    pageCount_->setText(tr(" of %1 ").arg(pages));
    zoomLabel_->setText(QStringLiteral("%1%").arg(qRound(zoom_ * 100)));
    setWindowTitle(pages > 0 ? tr("%1 (page %2 of %3) - dvipm").arg(name).arg(page_).arg(pages)
            : name.isEmpty() ? QStringLiteral("dvipm")
                             : tr("%1 - dvipm").arg(name));

    QStringList problems;
    for (const QString& problem : { document_.problem(), renderProblem_, remark_ })
        if (!problem.isEmpty())
            problems << problem;
    // Only a problem of the document itself means that older pages are on show; a page that fails
    // to draw belongs to the version in view.
    if (!problems.isEmpty() && view_->pageCount() > 0 && !document_.problem().isEmpty())
        problems << tr("Showing the last good version.");
    QString message = problems.join(u' ');
    // Said on standard error too, once, as a log of what went wrong.
    if (message != message_->text() && !message.isEmpty())
        std::fprintf(stderr, "dvipm: %s\n", qPrintable(message));
    // Only now, since the label's text is what the test above compares with: set earlier, no
    // message would differ from it and be logged.
    message_->setText(message);
    if (view_->pageCount() == 0) {
        if (!problems.isEmpty())
            view_->showMessage(problems.join(u'\n'));
        else if (document_.path().isEmpty())
            view_->showMessage(tr("Drop a DVI or PDF file on this window to show it."));
    }
}

void Viewer::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Viewer::dragMoveEvent(QDragMoveEvent* event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

// The path is copied into the lambda below, as the event and its data may be gone when it runs.
void Viewer::dropEvent(QDropEvent* event)
{
    QString file = droppedFile(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drop has been answered: the sender waits for that.
    QTimer::singleShot(0, this, [this, file] { document_.open(file); });
}
