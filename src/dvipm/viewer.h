// SPDX-License-Identifier: GPL-2.0-or-later
// The window: one DVI file's pages, one at a time, with the page number and
// count, zoom and fit width, and what is wrong with the file when something
// is. A file dropped on it, or the same file changed on disk, is shown in
// its place, on the same page at the same scroll position.
#pragma once

#include "document.h"
#include "pageview.h"
#include "synctexlink.h"

#include <QHash>
#include <QImage>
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
    void pageDrawn(int page, const QImage& image, bool complete);
    void pageFailed(int page, const QString& message);
    void remark(const QString& message);
    void goTo(int page, std::optional<QPointF> position = QPointF(0, 0));
    // Asks the source for the page shown and those beside it, that are not
    // drawn yet.
    void want();
    void showImage(const QImage& image);
    int pageCount() const;
    QSizeF paper() const;
    void zoomBy(int steps);
    void setZoom(double zoom);
    void fitWidth();
    double dotsPerInch() const;
    void showState();

    Document document_;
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
    // The pages drawn at the resolution wanted, the page shown and those
    // beside it: whether each image is complete.
    struct Drawn {
        QImage image;
        bool complete = false;
    };
    QHash<int, Drawn> drawn_;
    double drawnDpi_ = 0;
    QString renderProblem_;
    QString remark_;
    QTimer resized_;
    SyncTexLink syncTexLink_;
    // The place to mark once its page is shown, in TeX points.
    std::optional<std::pair<int, QRectF>> pendingMark_;
};
