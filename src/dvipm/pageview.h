// SPDX-License-Identifier: GPL-2.0-or-later
// The page, on a grey desk, in a scrolling view; or a message where there is
// no page to show. The wheel turning past the end of the page turns to the
// next one, past its top to the one before, as in a continuous view; with
// Ctrl it zooms.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QScrollArea>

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

signals:
    void pastEnd();
    void pastTop();
    void zoomIn();
    void zoomOut();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QLabel page_;
};
