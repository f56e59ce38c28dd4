// SPDX-License-Identifier: GPL-2.0-or-later
#include "pageview.h"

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
