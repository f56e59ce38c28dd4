// SPDX-License-Identifier: GPL-2.0-or-later
// The page, on a grey desk, in a scrolling view; or a message where there is
// no page to show. The wheel turning past the end of the page turns to the
// next one, past its top to the one before, as in a continuous view; with
// Ctrl it zooms.
//
// The page is painted from its image as far as it is in view, at its size
// on the screen: an image drawn at the screen's device pixel ratio is sharp,
// and one drawn smaller (a page too large for one image) is stretched.
#pragma once

#include <QFrame>
#include <QImage>
#include <QScrollArea>
#include <QTimer>

#include <optional>

class PageView : public QScrollArea {
    Q_OBJECT

public:
    // The desk around the page, on each side.
    static constexpr int margin = 12;

    explicit PageView(QWidget* parent = nullptr);

    // Replaces the page: its image, shown at size (logical pixels), of a
    // page of paper (TeX points). Keeps the scroll position.
    void showPage(const QImage& image, QSize size, QSizeF paper);
    void showMessage(const QString& message);
    bool showsPage() const { return !image_.isNull(); }
    const QImage& page() const { return image_; }
    // The size the page is shown at, in logical pixels.
    QSize pageSize() const { return size_; }

    // Where a point of the viewport is on the page, in TeX points from the
    // paper's top left corner; nothing off the page. And back. The one
    // place where view and page coordinates meet.
    std::optional<QPointF> pagePoint(QPoint viewportPoint) const;
    QPoint viewportPoint(QPointF pagePoint) const;

    // Marks a place on the page (TeX points from the paper's top left
    // corner) for a moment, and brings it into view.
    void mark(QRectF place);

    // The place within the page, as fractions of the scroll ranges.
    QPointF position() const;
    void setPosition(QPointF position);

signals:
    void pastEnd();
    void pastTop();
    void zoomIn();
    void zoomOut();
    // Ctrl+click on the page, in TeX points from the paper's top left corner.
    void sourceClicked(QPointF at);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Sheet;
    friend class Sheet;
    // The page's top left corner in the viewport.
    QPoint pageOrigin() const;

    Sheet* sheet_; // owned by the scroll area
    QString message_;
    QImage image_;
    QSize size_;
    QSizeF paper_;
    QFrame mark_;
    QTimer markTime_;
};
