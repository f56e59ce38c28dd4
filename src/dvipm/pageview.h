// SPDX-License-Identifier: GPL-2.0-or-later
// The page, on a grey desk, in a scrolling view; or a message where there is
// no page to show. The wheel turning past the end of the page turns to the
// next one, past its top to the one before, as in a continuous view; with
// Ctrl it zooms.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QTimer>

class PageView : public QScrollArea {
    Q_OBJECT

public:
    // The desk around the page, on each side.
    static constexpr int margin = 12;

    explicit PageView(QWidget* parent = nullptr);
    ~PageView() override;

    // Replaces the page and keeps the scroll position.
    void showPage(const QPixmap& page);
    void showMessage(const QString& message);
    bool showsPage() const { return !page_.pixmap().isNull(); }

    // The place within the page, as fractions of the scroll ranges.
    QPointF position() const;
    void setPosition(QPointF position);

    // Marks a place on the page for a moment and brings it into view; the
    // place as fractions of the page's width and height.
    void mark(QRectF place);

signals:
    void pastEnd();
    void pastTop();
    void zoomIn();
    void zoomOut();
    // Ctrl+click on the page, at fractions of its width and height.
    void sourceClicked(QPointF at);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel page_;
    QFrame mark_;
    QTimer markTime_;
};
