// SPDX-License-Identifier: GPL-2.0-or-later
// The window: one DVI file's pages, one at a time, with the page number and
// count, zoom and fit width, and what is wrong with the file when something
// is. A file dropped on it, or the same file changed on disk, is shown in
// its place, on the same page at the same scroll position.
#pragma once

#include "document.h"
#include "pageview.h"
#include "renderer.h"
#include "synctexlink.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointF>
#include <QSpinBox>
#include <QTimer>

#include <optional>

class Viewer : public QMainWindow {
    Q_OBJECT

public:
    // path may be empty: the window then waits for a drop.
    explicit Viewer(const QString& path);

    SyncTexLink& syncTexLink() { return syncTexLink_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void addActions();
    void documentChanged();
    void pageReady(int page, const QImage& image);
    void renderFailed(int page, const QString& message);
    void fontsMissing(const QStringList& fonts);
    void goTo(int page, std::optional<QPointF> position = QPointF(0, 0));
    void zoomBy(int steps);
    void setZoom(double zoom);
    void fitWidth();
    double dotsPerInch() const;
    void showState();
    // Between the page's fractions and SyncTeX's big points.
    QSizeF paperInBigPoints() const;

    Document document_;
    Renderer renderer_;
    PageView view_;
    QSpinBox pageBox_;
    QLabel pageCount_;
    QLabel zoomLabel_;
    QLabel message_;
    int page_ = 1;
    double zoom_ = 1;
    bool fitWidth_ = false;
    // Where the view goes within the next page drawn; nothing: where it is.
    std::optional<QPointF> pendingPosition_;
    QString renderProblem_;
    QString fontProblem_;
    QTimer resized_;
    SyncTexLink syncTexLink_;
    // The place to mark once its page is drawn, as fractions of the page.
    std::optional<std::pair<int, QRectF>> pendingMark_;
};
