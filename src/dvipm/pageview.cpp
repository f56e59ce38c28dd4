// SPDX-License-Identifier: GPL-2.0-or-later
#include "pageview.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

// The page with the desk around it.
class PageView::Sheet : public QWidget {
public:
    explicit Sheet(PageView* view)
        : view_(view)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().color(QPalette::Dark));
        const QImage& image = view_->image_;
        if (image.isNull()) {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(
                rect().adjusted(margin, margin, -margin, -margin), Qt::AlignCenter | Qt::TextWordWrap, view_->message_);
            return;
        }
        QRect page(QPoint(margin, margin), view_->size_);
        QRect shown = page.intersected(event->rect());
        if (image.isNull() || shown.isEmpty())
            return;
        // Only the part in view is taken from the image, which may be large.
        double sx = double(image.width()) / page.width();
        double sy = double(image.height()) / page.height();
        QRectF from((shown.left() - page.left()) * sx, (shown.top() - page.top()) * sy, shown.width() * sx,
            shown.height() * sy);
        QRect part = from.toAlignedRect().intersected(image.rect());
        QRectF to(page.left() + part.left() / sx, page.top() + part.top() / sy, part.width() / sx, part.height() / sy);
        bool exact = qAbs(sx - devicePixelRatioF()) < 0.01 && qAbs(sy - devicePixelRatioF()) < 0.01;
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !exact);
        painter.drawImage(to, part == image.rect() ? image : image.copy(part));
    }

private:
    PageView* view_;
};

PageView::PageView(QWidget* parent)
    : QScrollArea(parent)
    , sheet_(new Sheet(this))
{
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
    setFocusPolicy(Qt::StrongFocus);
    setWidget(sheet_);
    mark_.setParent(sheet_);
    mark_.setAttribute(Qt::WA_TransparentForMouseEvents);
    mark_.setStyleSheet(QStringLiteral("background: rgba(255, 200, 0, 90); border: 2px solid rgba(230, 120, 0, 200);"));
    mark_.hide();
    markTime_.setSingleShot(true);
    markTime_.setInterval(1500);
    connect(&markTime_, &QTimer::timeout, &mark_, &QWidget::hide);
}

void PageView::mark(QRectF place)
{
    if (image_.isNull())
        return;
    QRect box = QRect(viewportPoint(place.topLeft()), viewportPoint(place.bottomRight()))
                    .translated(-sheet_->pos())
                    .adjusted(-3, -3, 3, 3);
    mark_.setGeometry(box);
    mark_.show();
    mark_.raise();
    ensureVisible(box.center().x(), box.center().y(), box.width() / 2 + 50, box.height() / 2 + 50);
    markTime_.start();
}

void PageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !(event->modifiers() & Qt::ControlModifier)) {
        QScrollArea::mousePressEvent(event);
        return;
    }
    if (std::optional<QPointF> at = pagePoint(event->position().toPoint()))
        emit sourceClicked(*at);
    event->accept();
}

void PageView::showPage(const QImage& image, QSize size, QSizeF paper)
{
    QPointF at = position();
    image_ = image;
    size_ = size;
    paper_ = paper;
    message_.clear();
    sheet_->resize(size + QSize(2 * margin, 2 * margin));
    sheet_->update();
    setPosition(at);
}

void PageView::showMessage(const QString& message)
{
    image_ = {};
    message_ = message;
    sheet_->resize(viewport()->size());
    sheet_->update();
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (image_.isNull())
        sheet_->resize(viewport()->size());
}

QPoint PageView::pageOrigin() const
{
    return sheet_->pos() + QPoint(margin, margin);
}

std::optional<QPointF> PageView::pagePoint(QPoint viewportPoint) const
{
    if (image_.isNull() || size_.isEmpty())
        return std::nullopt;
    QPoint in = viewportPoint - pageOrigin();
    if (!QRect(QPoint(0, 0), size_).contains(in))
        return std::nullopt;
    return QPointF(in.x() * paper_.width() / size_.width(), in.y() * paper_.height() / size_.height());
}

QPoint PageView::viewportPoint(QPointF pagePoint) const
{
    if (paper_.isEmpty())
        return pageOrigin();
    return pageOrigin()
        + QPointF(pagePoint.x() * size_.width() / paper_.width(), pagePoint.y() * size_.height() / paper_.height())
              .toPoint();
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
