// SPDX-License-Identifier: GPL-2.0-or-later
// The window: one DVI or PDF file's pages, one under the other or one at a
// time, with the page number and count, zoom and fit width, dark pages, and
// what is wrong with the file when something is. A file dropped on it, or
// the same file changed on disk, is shown in its place, at the same place
// in the document.
#pragma once

#include "document.h"
#include "findbar.h"
#include "pageview.h"
#include "synctexlink.h"
#include "texttools.h"

#include <QAction>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPointF>
#include <QRectF>
#include <QSpinBox>
#include <QTimer>

#include <optional>

class Viewer : public QMainWindow {
    Q_OBJECT

public:
    // path may be empty: the window then waits for a drop.
    explicit Viewer(const QString& path);
    ~Viewer() override;

    SyncTexLink& syncTexLink() { return syncTexLink_; }

    // A place in the document: a point on a page, in TeX points from the
    // paper's top left corner (it may lie beside the paper).
    struct Place {
        int page;
        QPointF at;
    };
    // The top left corner of what is in view.
    Place place() const;
    // Scrolls so that box (TeX points) on page is in view, unless it is.
    void showPlace(int page, QRectF box);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void addActions();
    void documentChanged();
    void pageDrawn(int page, const QImage& image, bool complete);
    void pageFailed(int page, const QString& message, PageSource::Failure failure);
    void remark(const QString& message);
    // To the top of page; with y, to that point of it (TeX points).
    void goTo(int page, double y = 0);
    void scrolled();
    // Asks the source for the pages in view and those beside them that are
    // not drawn yet, and lets go of the others.
    void want();
    // The pages' sizes at the zoom, laid out again at the same place.
    void layOut();
    int pageCount() const;
    // Of the page in view, in TeX points; A4 without a document.
    QSizeF paper() const;
    void zoomBy(int steps);
    void setZoom(double zoom);
    void fitWidth();
    double dotsPerInch() const;
    void setContinuous(bool continuous);
    void setDark(bool dark);
    void showState();
    // Find, links and the selection: their actions, the view's pointer
    // given to them, and the marks of a page (of every page for 0).
    void addTextActions(QMenu* menu);
    void connectText();
    void showMarks(int page);
    // A hit not in view comes to a quarter of the view's height, so that
    // its page is what is in view.
    void showHit(int page, QRectF box);
    DocumentPlace documentPlace() const;

    Document document_;
    // Owned through their parents, as the tool bars and the status bar they
    // go into expect.
    PageView* const view_ = new PageView(this);
    QSpinBox* const pageBox_ = new QSpinBox(this);
    QLabel* const pageCount_ = new QLabel(this);
    QLabel* const zoomLabel_ = new QLabel(this);
    QLabel* const message_ = new QLabel(this);
    QAction* continuous_ = nullptr;
    QAction* dark_ = nullptr;
    // The page in view, as the view tells it unless a key turned to a page
    // that cannot come to the top (at the document's end).
    int page_ = 1;
    bool turning_ = false;
    double zoom_ = 1;
    bool fitWidth_ = false;
    // The pages drawn of this version at the resolution wanted (their
    // images are the view's): whether each image is complete.
    QHash<int, bool> complete_;
    double drawnDpi_ = 0;
    QString renderProblem_;
    // The page renderProblem_ says is not drawn; 0 when it says another
    // thing.
    int notDrawn_ = 0;
    QString remark_;
    QTimer resized_;
    SyncTexLink syncTexLink_;
    // The place to mark once its page is drawn, in TeX points.
    std::optional<std::pair<int, QRectF>> pendingMark_;
    TextTools text_;
    FindBar* const findBar_ = new FindBar(this);
    QAction* back_ = nullptr;
    // The left button went down with Ctrl, for SyncTeX: it selects nothing
    // and follows no link.
    bool sourceClick_ = false;
};
