// SPDX-License-Identifier: GPL-2.0-or-later
#include "pageview.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

PageView::PageView(QWidget* parent)
    : QScrollArea(parent)
{
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
    setFocusPolicy(Qt::StrongFocus);
    page_.setAlignment(Qt::AlignCenter);
    page_.setWordWrap(true);
    page_.setMargin(margin);
    setWidget(&page_);
    mark_.setParent(&page_);
    mark_.setAttribute(Qt::WA_TransparentForMouseEvents);
    mark_.setStyleSheet(QStringLiteral("background: rgba(255, 200, 0, 90); border: 2px solid rgba(230, 120, 0, 200);"));
    mark_.hide();
    markTime_.setSingleShot(true);
    markTime_.setInterval(1500);
    connect(&markTime_, &QTimer::timeout, &mark_, &QWidget::hide);
}

PageView::~PageView()
{
    // The label is a member: the scroll area must not delete it.
    takeWidget();
}

void PageView::showPage(const QPixmap& page)
{
    QPointF at = position();
    page_.setBackgroundRole(QPalette::Dark);
    page_.setPixmap(page);
    page_.resize(page_.sizeHint());
    setPosition(at);
}

void PageView::showMessage(const QString& message)
{
    page_.setPixmap({});
    page_.setText(message);
    page_.resize(viewport()->size());
}

QPointF PageView::position() const
{
    auto fraction
        = [](const QScrollBar* bar) { return bar->maximum() > 0 ? double(bar->value()) / bar->maximum() : 0.0; };
    return { fraction(horizontalScrollBar()), fraction(verticalScrollBar()) };
}

void PageView::setPosition(QPointF position)
{
    horizontalScrollBar()->setValue(qRound(position.x() * horizontalScrollBar()->maximum()));
    verticalScrollBar()->setValue(qRound(position.y() * verticalScrollBar()->maximum()));
}

void PageView::mark(QRectF place)
{
    if (!showsPage())
        return;
    QSizeF size = page_.pixmap().deviceIndependentSize();
    QRect box = QRectF(margin + place.x() * size.width(), margin + place.y() * size.height(),
        place.width() * size.width(), place.height() * size.height())
                    .toAlignedRect()
                    .adjusted(-3, -3, 3, 3);
    mark_.setGeometry(box);
    mark_.show();
    mark_.raise();
    ensureVisible(box.center().x(), box.center().y(), box.width() / 2 + 50, box.height() / 2 + 50);
    markTime_.start();
}

void PageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !(event->modifiers() & Qt::ControlModifier) || !showsPage()) {
        QScrollArea::mousePressEvent(event);
        return;
    }
    QSizeF size = page_.pixmap().deviceIndependentSize();
    QPointF at = page_.mapFrom(viewport(), event->position()) - QPointF(margin, margin);
    if (at.x() >= 0 && at.y() >= 0 && at.x() < size.width() && at.y() < size.height())
        emit sourceClicked(QPointF(at.x() / size.width(), at.y() / size.height()));
    event->accept();
}

void PageView::wheelEvent(QWheelEvent* event)
{
    int delta = event->angleDelta().y();
    if (event->modifiers() & Qt::ControlModifier) {
        if (delta > 0)
            emit zoomIn();
        else if (delta < 0)
            emit zoomOut();
        event->accept();
        return;
    }
    const QScrollBar* bar = verticalScrollBar();
    if (delta < 0 && bar->value() == bar->maximum()) {
        emit pastEnd();
        event->accept();
    } else if (delta > 0 && bar->value() == bar->minimum()) {
        emit pastTop();
        event->accept();
    } else {
        QScrollArea::wheelEvent(event);
    }
}
