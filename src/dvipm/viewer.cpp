// SPDX-License-Identifier: GPL-2.0-or-later
#include "viewer.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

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
    setCentralWidget(&view_);
    addActions();
    message_.setObjectName(QStringLiteral("message"));
    statusBar()->addWidget(&message_, 1);
    message_.setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addPermanentWidget(&zoomLabel_);

    connect(&document_, &Document::changed, this, &Viewer::documentChanged);
    connect(&document_, &Document::problemChanged, this, &Viewer::showState);
    connect(&view_, &PageView::pastEnd, this, [this] {
        if (page_ < pageCount())
            goTo(page_ + 1);
    });
    connect(&view_, &PageView::pastTop, this, [this] {
        if (page_ > 1)
            goTo(page_ - 1, QPointF(view_.position().x(), 1));
    });
    connect(&view_, &PageView::zoomIn, this, [this] { zoomBy(1); });
    connect(&view_, &PageView::zoomOut, this, [this] { zoomBy(-1); });
    // SyncTeX counts in big points, 72 to the inch.
    connect(
        &view_, &PageView::sourceClicked, this, [this](QPointF at) { syncTexLink_.edit(page_, at * (72 / 72.27)); });
    connect(&syncTexLink_, &SyncTexLink::showPlace, this, [this](int page, QRectF box) {
        pendingMark_ = { page, QRectF(box.topLeft() * (72.27 / 72), box.size() * (72.27 / 72)) };
        goTo(page, page == page_ ? std::nullopt : std::optional(QPointF(0, 0)));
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

    if (path.isEmpty())
        showState();
    else
        document_.open(path);

    // As wide as the page at its natural size, as high as the screen allows.
    QSizeF paper = this->paper();
    QRect screen = QApplication::primaryScreen()->availableGeometry();
    int width = qRound(paper.width() / 72.27 * logicalDpiX()) + 2 * view_.frameWidth()
        + view_.verticalScrollBar()->sizeHint().width() + 2 * PageView::margin;
    resize(std::min(width, screen.width() * 9 / 10), screen.height() * 9 / 10);
    view_.setFocus();
}

void Viewer::addActions()
{
    QToolBar* tools = addToolBar(tr("Pages"));
    tools->setMovable(false);
    tools->setFocusPolicy(Qt::NoFocus);
    auto action = [&](const QString& text, QList<QKeySequence> keys, auto slot, bool onToolbar = true) {
        QAction* a = new QAction(text, this);
        a->setShortcuts(keys);
        QString shortcut = keys.isEmpty() ? QString() : keys.first().toString(QKeySequence::NativeText);
        a->setToolTip(shortcut.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, shortcut));
        connect(a, &QAction::triggered, this, slot);
        QWidget::addAction(a);
        if (onToolbar)
            tools->addAction(a);
        return a;
    };
    action(tr("First"), { Qt::Key_Home, Qt::CTRL | Qt::Key_Home }, [this] { goTo(1); });
    action(tr("Previous"), { Qt::Key_PageUp, Qt::Key_P, Qt::Key_Backspace }, [this] { goTo(page_ - 1); });
    pageBox_.setRange(1, 1);
    pageBox_.setKeyboardTracking(false);
    pageBox_.setToolTip(tr("Go to page (G)"));
    connect(&pageBox_, &QSpinBox::editingFinished, this, [this] {
        goTo(pageBox_.value());
        view_.setFocus();
    });
    tools->addWidget(&pageBox_);
    tools->addWidget(&pageCount_);
    action(tr("Next"), { Qt::Key_PageDown, Qt::Key_N, Qt::Key_Space }, [this] { goTo(page_ + 1); });
    action(tr("Last"), { Qt::Key_End, Qt::CTRL | Qt::Key_End }, [this] { goTo(pageCount()); });
    tools->addSeparator();
    action(tr("Zoom out"), { Qt::Key_Minus, QKeySequence::ZoomOut }, [this] { zoomBy(-1); });
    action(tr("Zoom in"), { Qt::Key_Plus, Qt::Key_Equal, QKeySequence::ZoomIn }, [this] { zoomBy(1); });
    action(tr("Fit width"), { Qt::Key_W }, [this] {
        fitWidth_ = true;
        fitWidth();
    });
    action(
        tr("Go to page"), { Qt::Key_G, Qt::CTRL | Qt::Key_G },
        [this] {
            pageBox_.setFocus();
            pageBox_.selectAll();
        },
        false);
    action(
        tr("Reload"), { Qt::Key_R, Qt::Key_F5, Qt::CTRL | Qt::Key_R }, [this] { document_.reload(); }, false);
    action(
        tr("Quit"), { Qt::Key_Q, QKeySequence::Quit }, [this] { close(); }, false);
}

int Viewer::pageCount() const
{
    return document_.source() ? document_.source()->pageCount() : 0;
}

QSizeF Viewer::paper() const
{
    return document_.source() ? document_.source()->pageSize(page_) : QSizeF(595, 842);
}

void Viewer::documentChanged()
{
    PageSource* source = document_.source();
    connect(source, &PageSource::drawn, this, &Viewer::pageDrawn, Qt::UniqueConnection);
    connect(source, &PageSource::failed, this, &Viewer::pageFailed, Qt::UniqueConnection);
    connect(source, &PageSource::remark, this, &Viewer::remark, Qt::UniqueConnection);
    page_ = std::clamp(page_, 1, pageCount());
    renderProblem_.clear();
    drawn_.clear();
    syncTexLink_.setDocument(document_.shownPath());
    if (fitWidth_)
        fitWidth();
    // The page drawn from the new version goes where the old one is.
    goTo(page_, std::nullopt);
}

void Viewer::goTo(int page, std::optional<QPointF> position)
{
    if (!document_.source())
        return;
    int wanted = std::clamp(page, 1, pageCount());
    if (wanted != page_ || !position)
        pendingPosition_ = position;
    page_ = wanted;
    showState();
    want();
}

void Viewer::want()
{
    double dpi = dotsPerInch();
    if (dpi != drawnDpi_) {
        drawn_.clear();
        drawnDpi_ = dpi;
    }
    for (auto it = drawn_.begin(); it != drawn_.end();)
        it = std::abs(it.key() - page_) > 1 ? drawn_.erase(it) : std::next(it);
    // The pages beside it too, unless a page takes a good part of the most
    // a page may: at a large zoom three would take much memory.
    QSizeF inches = paper() / 72.27;
    bool large = inches.width() * inches.height() * dpi * dpi > PageSource::maxPixels / 4;
    QList<int> pages;
    for (int page : { page_, page_ + 1, page_ - 1 })
        if (page >= 1 && page <= pageCount() && !(drawn_.contains(page) && drawn_[page].complete)
            && (page == page_ || !large))
            pages << page;
    document_.source()->want(pages, dpi);
    if (drawn_.contains(page_))
        showImage(drawn_[page_].image);
}

void Viewer::pageDrawn(int page, const QImage& image, bool complete)
{
    if (std::abs(page - page_) > 1)
        return;
    drawn_.insert(page, { image, complete });
    if (page == page_)
        showImage(image);
}

// At the size the zoom gives, which is the image's own on this screen
// unless the page was too large to be drawn at the resolution wanted.
void Viewer::showImage(const QImage& image)
{
    double ratio = devicePixelRatioF();
    QSizeF wanted = paper() / 72.27 * dotsPerInch() / ratio;
    QSizeF natural = QSizeF(image.size()) / ratio;
    bool whole = std::abs(natural.width() - wanted.width()) <= std::max(2.0, wanted.width() * 0.015);
    view_.showPage(image, (whole ? natural : wanted).toSize(), paper());
    if (pendingPosition_)
        view_.setPosition(*pendingPosition_);
    pendingPosition_.reset();
    if (pendingMark_ && pendingMark_->first == page_) {
        view_.mark(pendingMark_->second);
        pendingMark_.reset();
    }
    syncTexLink_.pageShown(page_);
    if (renderProblem_.contains(tr(" could not draw page %1:").arg(page_)))
        renderProblem_.clear();
    showState();
}

void Viewer::pageFailed(int page, const QString& message)
{
    // A quick image that stays as it is.
    if (drawn_.contains(page))
        drawn_[page].complete = true;
    if (page == page_ || !message.contains(tr(" could not draw page ")))
        renderProblem_ = message;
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
    fitWidth_ = false;
    setZoom(zoom);
}

void Viewer::setZoom(double zoom)
{
    zoom_ = zoom;
    goTo(page_, std::nullopt);
    showState();
}

void Viewer::fitWidth()
{
    QSizeF paper = this->paper();
    int room = view_.viewport()->width() - 2 * PageView::margin;
    if (room <= 0)
        return;
    // Whole dots per inch, as dvipng takes them: the most that fit.
    double dpi = std::floor(room * devicePixelRatioF() / (paper.width() / 72.27));
    double zoom = dpi / (logicalDpiX() * devicePixelRatioF());
    setZoom(std::clamp(zoom, zoomSteps.front(), zoomSteps.back()));
}

double Viewer::dotsPerInch() const
{
    return zoom_ * logicalDpiX() * devicePixelRatioF();
}

void Viewer::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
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
    pageBox_.setEnabled(pages > 0);
    pageBox_.blockSignals(true);
    if (pageBox_.maximum() != std::max(pages, 1))
        pageBox_.setRange(1, std::max(pages, 1));
    if (pageBox_.value() != page_)
        pageBox_.setValue(page_);
    pageBox_.blockSignals(false);
    pageCount_.setText(tr(" of %1 ").arg(pages));
    zoomLabel_.setText(QStringLiteral("%1%").arg(qRound(zoom_ * 100)));
    setWindowTitle(pages > 0 ? tr("%1 (page %2 of %3) - dvipm").arg(name).arg(page_).arg(pages)
            : name.isEmpty() ? QStringLiteral("dvipm")
                             : tr("%1 - dvipm").arg(name));

    QStringList problems;
    for (const QString& problem : { document_.problem(), renderProblem_, remark_ })
        if (!problem.isEmpty())
            problems << problem;
    if (!problems.isEmpty() && view_.showsPage() && !document_.problem().isEmpty())
        problems << tr("Showing the last good version.");
    QString message = problems.join(u' ');
    // Said on standard error too, once, as a log of what went wrong.
    if (message != message_.text() && !message.isEmpty())
        std::fprintf(stderr, "dvipm: %s\n", qPrintable(message));
    message_.setText(message);
    if (!view_.showsPage()) {
        if (!problems.isEmpty())
            view_.showMessage(problems.join(u'\n'));
        else if (document_.path().isEmpty())
            view_.showMessage(tr("Drop a DVI or PDF file on this window to show it."));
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

void Viewer::dropEvent(QDropEvent* event)
{
    QString file = droppedFile(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drop has been answered: the sender waits for that.
    QTimer::singleShot(0, this, [this, file] { document_.open(file); });
}
